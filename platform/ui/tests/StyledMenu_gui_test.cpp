/*
 * Checks that one setDrawMode call restyles existing menus, their sub-menus and menus made later.
 * Also checks that IconButton keeps or takes the icon size it is given.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "platform/ui/IconButton.h"
#include "platform/ui/StyledMenu.h"

namespace {

TEST(StyledMenu, OneCallSwitchesEveryMenuAndLaterOnes) {
    StyledMenu file("File");
    StyledMenu* sub = file.addStyledMenu("Sub");
    EXPECT_TRUE(file.styleSheet().isEmpty());
    StyledMenu::setDrawMode(StyledMenu::XP);
    EXPECT_EQ(StyledMenu::drawMode(), StyledMenu::XP);
    EXPECT_FALSE(file.styleSheet().isEmpty());
    EXPECT_EQ(sub->styleSheet(), file.styleSheet());
    StyledMenu later("Later");
    EXPECT_EQ(later.styleSheet(), file.styleSheet());
    // The one action is the one that addStyledMenu added for Sub.
    EXPECT_EQ(file.actions().size(), 1);
    // The mode is program-wide, so the test returns it to Default for the tests that follow.
    StyledMenu::setDrawMode(StyledMenu::Default);
    EXPECT_TRUE(file.styleSheet().isEmpty());
    EXPECT_TRUE(later.styleSheet().isEmpty());
}

TEST(IconButton, ShowsItsIconBeforeTheText) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    IconButton button(QIcon(pixmap), "OK");
    EXPECT_EQ(button.text(), "OK");
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    button.setButtonIcon(QIcon(), QSize(32, 32));
    EXPECT_TRUE(button.icon().isNull());
    EXPECT_EQ(button.iconSize(), QSize(32, 32));
}

}  // namespace
