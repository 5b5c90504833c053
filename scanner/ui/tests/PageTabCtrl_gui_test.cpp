/*
 * Tests CPageTabCtrl, a tab bar that shows only the controls assigned to the selected tab. Each
 * test builds a FourTabs fixture: four tabs and eight labels under one shown parent, which
 * AddControl places two per tab. The tests check that out-of-range tab indexes are refused, and
 * that SelectTab and setCurrentIndex show the chosen tab's controls and hide the rest. They also
 * check that enabling or disabling the bar reaches controls on hidden tabs, and that a deleted
 * control drops out of its tab's list.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <memory>
#include <vector>

#include "scanner/ui/PageTabCtrl.h"

namespace {

// A parent with a tab bar of four tabs and two controls per tab.
struct FourTabs {
    QWidget parent;
    // Created with the parent as its Qt parent, so the parent widget deletes it along with the
    // labels when the fixture ends.
    CPageTabCtrl* tabs = new CPageTabCtrl(&parent);
    std::vector<QWidget*> controls;

    FourTabs() {
        for (const char* name : {"Scan", "Settings", "Define Scan Mode", "Histogram"})
            tabs->addTab(QString::fromUtf8(name));
        for (int i = 0; i < 8; ++i)
            controls.push_back(new QLabel(&parent));
        // The parent must be shown, since isVisible on a child reports true only when all its
        // ancestors are shown too.
        parent.show();
    }
    void assignAll() {
        // The index i / 2 puts controls 0 and 1 on tab 0, 2 and 3 on tab 1, and so on up to 6 and
        // 7 on tab 3.
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(tabs->AddControl(controls[i], i / 2));
    }
    bool visible(int i) const { return controls[i]->isVisible(); }
};

TEST(PageTabCtrl, AddControlBeyondTheLastTabFailsAndLeavesItVisible) {
    FourTabs t;
    // Valid indexes run from 0 to 3, so 4 is one past the end and -1 is below the start; both are
    // refused.
    EXPECT_FALSE(t.tabs->AddControl(t.controls[0], 4));
    EXPECT_FALSE(t.tabs->AddControl(t.controls[0], -1));
    EXPECT_TRUE(t.visible(0));
    EXPECT_TRUE(t.tabs->AddControl(t.controls[0], 3));
    EXPECT_FALSE(t.visible(0));
}

TEST(PageTabCtrl, SelectingShowsOnlyTheControlsOfThatTab) {
    FourTabs t;
    t.assignAll();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(t.visible(i)) << i;
    // Before any selection no tab counts as shown, so every assigned control stays hidden.
    EXPECT_EQ(t.tabs->shownTab(), -1);

    EXPECT_EQ(t.tabs->SelectTab(0), 0);
    EXPECT_EQ(t.tabs->shownTab(), 0);
    const std::vector<bool> page0 = {true, true, false, false, false, false, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.visible(i), page0[i]) << i;

    EXPECT_EQ(t.tabs->SelectTab(3), 0);
    EXPECT_EQ(t.tabs->currentIndex(), 3);
    const std::vector<bool> page3 = {false, false, false, false, false, false, true, true};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.visible(i), page3[i]) << i;

    // A click on a tab does the same.
    t.tabs->setCurrentIndex(1);
    EXPECT_EQ(t.tabs->shownTab(), 1);
    EXPECT_TRUE(t.visible(2));
    EXPECT_FALSE(t.visible(6));
}

TEST(PageTabCtrl, DisablingAndEnablingReachesEveryTab) {
    FourTabs t;
    t.assignAll();
    // Control 5 sits on tab 2, which is hidden; after the bar is re-enabled it must come back
    // enabled like the others.
    t.controls[5]->setEnabled(false);  // disabled before
    t.tabs->SelectTab(0);
    t.tabs->setEnabled(false);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(t.controls[i]->isEnabled()) << i;
    t.tabs->setEnabled(true);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(t.controls[i]->isEnabled()) << i;
}

TEST(PageTabCtrl, AControlDestroyedEarlyIsForgotten) {
    FourTabs t;
    t.assignAll();
    delete t.controls[0];
    t.tabs->SelectTab(0);
    t.tabs->SelectTab(1);
    // Tab 0 held controls 0 and 1; once control 0 is deleted, only one entry may remain.
    EXPECT_EQ(t.tabs->controlsOf(0).size(), 1);
}

}  // namespace
