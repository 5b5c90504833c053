// The controls of the Filmdeck dialog, placed in dialog units, and their tab pages.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "scanner/ui/DialogUnits.h"
#include "scanner/ui/FilmdeckDlg.h"
#include "scanner/ui/FilmdeckIds.h"
#include "scanner/ui/HistogramCtrl.h"
#include "scanner/ui/PageTabCtrl.h"

using namespace filmdeck;

namespace {

// One control's id, caption and rectangle in dialog units; DialogUnits::rect turns the rectangle
// into pixels.
struct Placed {
    int id;
    const char* caption;
    int x, y, w, h;
};

// Label and edit rows: label id, caption, edit id, row top.
struct Row {
    int labelId;
    const char* caption;
    int editId;
    int y;
};

// Labels span 12 to 74 and edits start at 78, a 4-unit gap. Edits end at 78+297 = 375, the same
// right edge as the Frames group (12+363).
constexpr int kLabelX = 12, kLabelW = 62, kEditX = 78, kEditW = 297, kRowH = 12;

// Rows are 18 units apart. The loop in createControls sets each label 2 units below its row top,
// so its 8-unit text is centred on the 12-unit edit.
const Row kScanRows[] = {
    {IDC_COPYRIGHT_LABEL, "Copyright", IDC_COPYRIGHT, 176},
    {IDC_AUTHOR_LABEL, "Author", IDC_AUTHOR, 194},
    {IDC_DESCRIPTION_LABEL, "Image Desc.", IDC_DESCRIPTION, 212},
    {IDC_DIRECTORY_LABEL, "Directory", IDC_DIRECTORY, 230},
    {IDC_PREFIX_LABEL, "Prefix", IDC_PREFIX, 248},
};
const Row kSettingsRows[] = {
    {IDC_SCANNER_ID_LABEL, "Scanner ID", IDC_SCANNER_ID, 40},
    {IDC_LOGFILE_LABEL, "Logfile", IDC_LOGFILE, 58},
    {IDC_LOGVIEWER_LABEL, "Logviewer", IDC_LOGVIEWER, 76},
};

// Define Scan Mode: gain, offset and shutter columns; red, green and blue rows.
constexpr int kModeColumnX[3] = {40, 110, 180};
// Rows are 18 apart; kModeLabels puts the R, G and B labels 2 units lower (74, 92, 110).
constexpr int kModeRowY[3] = {72, 90, 108};
// Indexed [colour][column]. createControls and assignPages both walk this table, so an id added
// here is placed and also put on the mode page.
constexpr int kModeEdits[3][3] = {
    {IDC_RED_GAIN, IDC_RED_OFFSET, IDC_RED_SHUTTER},
    {IDC_GREEN_GAIN, IDC_GREEN_OFFSET, IDC_GREEN_SHUTTER},
    {IDC_BLUE_GAIN, IDC_BLUE_OFFSET, IDC_BLUE_SHUTTER},
};

// The ranges are captions only; nothing in this file checks the edits against them.
const Placed kModeLabels[] = {
    {IDC_GAIN_LABEL, "Gain", 40, 40, 60, 8},
    {IDC_OFFSET_LABEL, "Offset", 110, 40, 60, 8},
    {IDC_SHUTTER_LABEL, "Shutter", 180, 40, 60, 8},
    {IDC_GAIN_RANGE, "(0-63)", 40, 52, 60, 8},
    {IDC_OFFSET_RANGE, "(-255 - 255)", 110, 52, 60, 8},
    {IDC_SHUTTER_RANGE, "(1-1000)", 180, 52, 60, 8},
    {IDC_R_LABEL, "R", 20, 74, 14, 8},
    {IDC_G_LABEL, "G", 20, 92, 14, 8},
    {IDC_B_LABEL, "B", 20, 110, 14, 8},
    {IDC_MODE_LABEL, "Mode", 20, 138, 40, 8},
    {IDC_SPEED_LABEL, "Speed", 20, 156, 40, 8},
};

// createControls creates these boxes before the radios, so the radios, as later siblings, stack
// above them and stay clickable.
const Placed kGroups[] = {
    {IDC_MEDIUM_GROUP, "Medium", 12, 30, 90, 58},
    {IDC_IR_GROUP, "IR Scan", 110, 30, 70, 58},
    {IDC_COMPOSITION_GROUP, "Image Composition", 188, 30, 100, 84},
    {IDC_DPI_GROUP, "DPI", 296, 30, 79, 96},
    {IDC_FRAMES_GROUP, "Frames", 12, 132, 363, 32},
};

// Radio groups: the buttons in order (their index is the member's value).
const Placed kMediumRadios[] = {
    {IDC_POSITIVE, "Positive", 20, 44, 76, 10},
    {IDC_NEGATIVE, "Negative", 20, 58, 76, 10},
    {IDC_MONOCHROME, "Monochrome", 20, 72, 76, 10},
};
// The index here becomes the button's id in its QButtonGroup: Off is 0 and On is 1.
const Placed kInfraredRadios[] = {
    {IDC_IR_OFF, "Off", 118, 44, 56, 10},
    {IDC_IR_ON, "On", 118, 58, 56, 10},
};
// Only 42 bits color stays enabled; createControls greys the other four.
const Placed kCompositionRadios[] = {
    {IDC_COLOR42, "42 bits color", 196, 44, 88, 10},
    {IDC_COLOR24, "24 bits color", 196, 58, 88, 10},
    {IDC_GRAY14, "14 bits gray", 196, 72, 88, 10},
    {IDC_GRAY8, "8 bit gray", 196, 86, 88, 10},
    {IDC_BLACKWHITE, "black/white", 196, 100, 88, 10},
};
// IDC_DPI125 gets group id 0 and IDC_DPI4000 gets 5; createControls greys 125 and 250.
const Placed kDpiRadios[] = {
    {IDC_DPI125, "125", 304, 44, 60, 10},   {IDC_DPI250, "250", 304, 57, 60, 10},
    {IDC_DPI500, "500", 304, 70, 60, 10},   {IDC_DPI1000, "1000", 304, 83, 60, 10},
    {IDC_DPI2000, "2000", 304, 96, 60, 10}, {IDC_DPI4000, "4000", 304, 109, 60, 10},
};

// The buttons of the right-hand column and the hidden ones.
const Placed kButtons[] = {
    {IDOK, "Quit", 398, 7, 56, 14},
    {IDC_EJECT, "Eject", 398, 29, 56, 14},
    {IDC_CALIBRATE_IR, "Calibrate IR", 398, 47, 56, 14},
    {IDC_VIEW_LOG, "View Log", 398, 65, 56, 14},
    {IDC_OPEN_CONFIG, "Open Config", 398, 190, 56, 14},
    {IDC_SAVE_CONFIG, "Save Config", 398, 208, 56, 14},
    {IDC_DEFAULT_CONFIG, "Default Config", 398, 226, 56, 14},
    {IDC_START_SCAN, "Start Scan", 398, 258, 56, 14},
    {IDC_CANCEL_SCAN, "Cancel Scan", 398, 276, 56, 14},
    {IDCANCEL, "Cancel", 398, 310, 56, 14},
    {IDC_TEST_PURPOSE, "TEST PURPOSE", 398, 310, 56, 14},
    {IDC_REFRESH_HISTOGRAM, "Refresh Histogram", 150, 298, 80, 14},
};

}  // namespace

// Registers the widget under its id: id 1000 gets object name "ctl1000" and property controlId
// 1000. QHash::insert replaces any earlier widget under the same id, so control(id) then returns
// the later one.
template <class T>
T* CFilmdeckDlg::add(int id, T* widget) {
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    widget->setProperty("controlId", id);
    controls_.insert(id, widget);
    return widget;
}

// The dialog is fixed at 458 by 359 dialog units, and every rectangle below is in those units. The
// order matters: group boxes come before their radios, and the placeholder label before the
// histogram that copies its geometry.
void CFilmdeckDlg::createControls(const DialogUnits& u) {
    const auto place = [&u](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(u.rect(x, y, width, height));
    };
    // Labels with id 0 are not registered, so assignPages never gives them a page and they stay
    // visible on all of them.
    const auto label = [&](int id, const char* caption, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        if (id != 0)
            add(id, l);
        place(l, x, y, w, h);
        return l;
    };
    const auto edit = [&](int id, int x, int y, int w) {
        auto* e = add(id, new QLineEdit(this));
        place(e, x, y, w, kRowH);
        return e;
    };

    // assignPages calls AddControl, which refuses a tab index at or above count(), so the tabs
    // must exist before it runs.
    pages_ = add(IDC_PAGES, new CPageTabCtrl(this));
    place(pages_, 4, 6, 384, 17);
    pages_->setExpanding(false);
    pages_->setDrawBase(true);

    for (const Placed& g : kGroups) {
        auto* box = add(g.id, new QGroupBox(QString::fromUtf8(g.caption), this));
        place(box, g.x, g.y, g.w, g.h);
    }
    // Each button's id in the group is its position in the list, as the radio group comment above
    // states.
    const auto radios = [&](QButtonGroup*& group, const Placed* list, int n) {
        group = new QButtonGroup(this);
        for (int i = 0; i < n; ++i) {
            auto* r = add(list[i].id, new QRadioButton(QString::fromUtf8(list[i].caption), this));
            place(r, list[i].x, list[i].y, list[i].w, list[i].h);
            group->addButton(r, i);
        }
    };
    radios(mediumGroup_, kMediumRadios, 3);
    radios(infraredGroup_, kInfraredRadios, 2);
    radios(compositionGroup_, kCompositionRadios, 5);
    radios(dpiGroup_, kDpiRadios, 6);
    control(IDC_MONOCHROME)->setEnabled(false);
    for (int id : {IDC_COLOR24, IDC_GRAY14, IDC_GRAY8, IDC_BLACKWHITE, IDC_DPI125, IDC_DPI250})
        control(id)->setEnabled(false);

    // The ticks are captioned 1 to 6 at x = 24 + 58*i; frame 6 sits at 314. Their ids are taken as
    // IDC_FRAME1 plus the index.
    for (int i = 0; i < 6; ++i) {
        auto* tick = add(IDC_FRAME1 + i, new QCheckBox(QString::number(i + 1), this));
        place(tick, 24 + 58 * i, 146, 40, 10);
    }
    for (const Row& row : kScanRows) {
        label(row.labelId, row.caption, kLabelX, row.y + 2, kLabelW, 8);
        edit(row.editId, kEditX, row.y, kEditW);
    }
    for (const Row& row : kSettingsRows) {
        label(row.labelId, row.caption, kLabelX, row.y + 2, kLabelW, 8);
        edit(row.editId, kEditX, row.y, kEditW);
    }
    for (const Placed& l : kModeLabels)
        label(l.id, l.caption, l.x, l.y, l.w, l.h);
    for (int colour = 0; colour < 3; ++colour)
        for (int column = 0; column < 3; ++column)
            edit(kModeEdits[colour][column], kModeColumnX[column], kModeRowY[colour], 56);
    edit(IDC_MODE, 62, 136, 56);
    edit(IDC_SPEED, 62, 154, 56);

    // An empty label that only supplies the histogram's rectangle and stands in its place on the
    // histogram page.
    auto* place1079 = label(IDC_HISTOGRAM_PLACE, "", 12, 29, 363, 263);
    histogram_ = new CHistogramCtrl(this);  // id 1000 as well; never looked up by id
    histogram_->setGeometry(place1079->geometry());
    histogram_->hide();
    label(IDC_ENLARGE_LABEL, "Enlarge Histogram", 12, 300, 70, 8);
    edit(IDC_ENLARGE, 84, 298, 50);
    label(IDC_GAMMA_LABEL, "Gamma", 250, 300, 30, 8);
    edit(IDC_GAMMA, 282, 298, 50);

    // With autoDefault off, a button that merely has focus does not become the default, so Enter
    // does not press it.
    for (const Placed& b : kButtons) {
        auto* button = add(b.id, new QPushButton(QString::fromUtf8(b.caption), this));
        button->setAutoDefault(false);
        place(button, b.x, b.y, b.w, b.h);
    }
    // IDCANCEL and TEST PURPOSE share the rectangle at 398,310, and both stay hidden.
    control(IDCANCEL)->hide();
    control(IDC_TEST_PURPOSE)->hide();

    label(0, "Overall", 7, 340, 34, 8);
    auto* overall = add(IDC_PROGRESS_OVERALL, new QProgressBar(this));
    place(overall, 43, 338, 176, 12);
    label(0, "Current frame", 227, 340, 50, 8);
    auto* frame = add(IDC_PROGRESS_FRAME, new QProgressBar(this));
    place(frame, 279, 338, 172, 12);
    // The bars start at 0 of 0..100 until a run sets their own ranges.
    for (QProgressBar* bar : {overall, frame}) {
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    setFixedSize(u.x(458), u.y(359));
}

// Builds each page's id list from the tables createControls used. Page 0 is scan, 1 settings, 2
// mode and 3 histogram. AddControl hides every listed control. The buttons, progress bars, id-0
// labels and the tab bar belong to no page and show on all of them.
void CFilmdeckDlg::assignPages() {
    QList<int> scan = {IDC_MEDIUM_GROUP, IDC_IR_GROUP, IDC_COMPOSITION_GROUP, IDC_DPI_GROUP,
                       IDC_FRAMES_GROUP};
    for (const Placed& r : kMediumRadios)
        scan.append(r.id);
    for (const Placed& r : kInfraredRadios)
        scan.append(r.id);
    for (const Placed& r : kCompositionRadios)
        scan.append(r.id);
    for (const Placed& r : kDpiRadios)
        scan.append(r.id);
    for (int i = 0; i < 6; ++i)
        scan.append(IDC_FRAME1 + i);
    for (const Row& row : kScanRows)
        scan << row.labelId << row.editId;

    QList<int> settings;
    for (const Row& row : kSettingsRows)
        settings << row.labelId << row.editId;

    QList<int> mode;
    for (const Placed& l : kModeLabels)
        mode.append(l.id);
    for (const auto& colour : kModeEdits)
        for (int id : colour)
            mode.append(id);
    mode << IDC_MODE << IDC_SPEED;

    const QList<int> histogram = {IDC_HISTOGRAM_PLACE,   IDC_ENLARGE_LABEL, IDC_ENLARGE,
                                  IDC_REFRESH_HISTOGRAM, IDC_GAMMA_LABEL,   IDC_GAMMA};

    // The position in this array is the tab index each list goes to.
    const QList<int>* pages[4] = {&scan, &settings, &mode, &histogram};
    for (int page = 0; page < 4; ++page)
        for (int id : *pages[page])
            pages_->AddControl(control(id), page);
    // The histogram is not in controls_, so it is added here directly. Raising it keeps it above
    // the placeholder label, which has the same rectangle and shows on the same page.
    pages_->AddControl(histogram_, kPageHistogram);
    histogram_->raise();
}
