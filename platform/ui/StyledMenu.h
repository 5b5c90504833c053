// A menu with two looks: the toolkit's own (Default) and a flat light one with a framed
// highlight (XP). One call switches every StyledMenu of the program.
#pragma once

#include <QMenu>

class StyledMenu : public QMenu {
    Q_OBJECT
  public:
    enum DrawMode { Default = 0, XP = 1 };

    explicit StyledMenu(const QString& title = QString(), QWidget* parent = nullptr);
    ~StyledMenu() override;

    // A sub-menu of the same kind, added to this menu.
    StyledMenu* addStyledMenu(const QString& title);

    // The look of every StyledMenu, present and future.
    static void setDrawMode(DrawMode mode);
    static DrawMode drawMode();

  private:
    void applyMode();
};
