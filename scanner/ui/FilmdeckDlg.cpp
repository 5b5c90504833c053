/*
 * Builds and runs the Filmdeck dialog. It creates the controls, keeps settings_ and the dpi ticks
 * in step with them through DataToControls and ControlsToData, and routes button clicks to
 * handlers. A scan or calibration runs in scanJob_ on its own thread. Its progress posts come back
 * as events to OnScanProgress, which drives the two bars. Its end reaches jobEnded either at once
 * or through a 10 ms poll once the thread has stopped; jobEnded joins the thread, restores the
 * controls and reports the outcome. Closing the dialog stops a running job first.
 */
#include "scanner/ui/FilmdeckDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "platform/ui/DialogSeam.h"
#include "scanner/ui/AboutDlg.h"
#include "scanner/ui/DialogUnits.h"
#include "scanner/ui/FilmdeckIds.h"
#include "scanner/ui/HistogramCtrl.h"
#include "scanner/ui/PageTabCtrl.h"
#include "scanner/ui/ScanOutcomeText.h"
#include "scanner/ui/StartScanChecks.h"

using namespace filmdeck;

namespace {

// The text edits and the members they show.
constexpr int kTextEdits[] = {
    IDC_SCANNER_ID,  IDC_LOGVIEWER,   IDC_LOGFILE,       IDC_DIRECTORY,    IDC_PREFIX,
    IDC_RED_GAIN,    IDC_GREEN_GAIN,  IDC_BLUE_GAIN,     IDC_RED_OFFSET,   IDC_GREEN_OFFSET,
    IDC_BLUE_OFFSET, IDC_RED_SHUTTER, IDC_GREEN_SHUTTER, IDC_BLUE_SHUTTER, IDC_MODE,
    IDC_SPEED,       IDC_ENLARGE,     IDC_GAMMA,         IDC_AUTHOR,       IDC_COPYRIGHT,
    IDC_DESCRIPTION,
};

// What EnableControls reaches; the rest keeps its state.
constexpr int kEnabledWithScan[] = {
    IDC_PREFIX,      IDC_DIRECTORY,      IDC_LOGVIEWER,     IDC_LOGFILE,
    IDC_FRAME1,      IDC_FRAME1 + 1,     IDC_FRAME1 + 2,    IDC_FRAME1 + 3,
    IDC_FRAME1 + 4,  IDC_FRAME1 + 5,     IDC_DPI500,        IDC_DPI1000,
    IDC_DPI2000,     IDC_DPI4000,        IDC_SCANNER_ID,    IDC_RED_GAIN,
    IDC_GREEN_GAIN,  IDC_BLUE_GAIN,      IDC_RED_OFFSET,    IDC_GREEN_OFFSET,
    IDC_BLUE_OFFSET, IDC_RED_SHUTTER,    IDC_GREEN_SHUTTER, IDC_BLUE_SHUTTER,
    IDC_SPEED,       IDC_MODE,           IDC_START_SCAN,    IDC_VIEW_LOG,
    IDC_EJECT,       IDC_TEST_PURPOSE,   IDC_CALIBRATE_IR,  IDC_OPEN_CONFIG,
    IDC_SAVE_CONFIG, IDC_DEFAULT_CONFIG, IDCANCEL,          IDOK,
};

// Index of the 500-dpi radio in its group (after 125 and 250).
constexpr int kFirstDpiRadio = 2;

// Checks button `index` of an exclusive group, or none when index is out of range.
void checkIndex(QButtonGroup* group, int index) {
    // button(index) finds the button that has that id in the group.
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is switched
    // off while every button is cleared, then restored.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// settings_ starts from scanSettingsInitial; startup_ reports its errors through errorMessage, the
// dialog's error box.
CFilmdeckDlg::CFilmdeckDlg(QWidget* parent)
    : QDialog(parent),
      settings_(scanSettingsInitial()),
      startup_([this](const std::string& text) { errorMessage(text); }) {
    // Positive film and infrared on, matching the radios OnInitDialog checks.
    settings_.medium = 0;
    settings_.infrared = 1;
    resolutionTicks_ = scanResolutionTicks(settings_.resolution);
    setWindowTitle(QStringLiteral("Filmdeck"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveCDIcon));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The poll is started only when a job's end was posted while its thread still ran. It calls
    // jobEnded once IsRunning turns false, stopping itself first so that jobEnded runs once.
    jobEndPoll_ = new QTimer(this);
    jobEndPoll_->setInterval(10);
    connect(jobEndPoll_, &QTimer::timeout, this, [this] {
        if (!scanJob_.IsRunning()) {
            jobEndPoll_->stop();
            jobEnded();
        }
    });
    // Runs last, after the timer exists and settings_ is set, since it fills the controls from
    // settings_.
    OnInitDialog();
}

CFilmdeckDlg::~CFilmdeckDlg() {
    // The job thread is stopped and joined before the dialog's members are destroyed.
    scanJob_.StopAndJoin();
}

void CFilmdeckDlg::OnInitDialog() {
    // Controls are placed in dialog units of the dialog's font, so they scale with it.
    createControls(DialogUnits(font()));
    connectHandlers();
    DataToControls();
    for (const char* caption : {"Scan", "Settings", "Define Scan Mode", "Histogram"})
        pages_->addTab(QString::fromUtf8(caption));
    histogram_->Clear();
    assignPages();
    pages_->SelectTab(kPageScan);
    // Whatever settings_ held, the dialog opens on 42-bit colour, infrared on, positive film and
    // 500 dpi; the resolution is set to match the checked radio.
    control(IDC_COLOR42)->setProperty("checked", true);
    control(IDC_IR_ON)->setProperty("checked", true);
    control(IDC_POSITIVE)->setProperty("checked", true);
    composition_ = kCompositionColour;
    bits_ = 14;
    settings_.resolution = 500;
    control(IDC_DPI500)->setProperty("checked", true);
}

void CFilmdeckDlg::connectHandlers() {
    // handler is a pointer to a member function, copied into each click lambda and called on this.
    const auto onClick = [this](int id, auto handler) {
        auto* button = controlAs<QAbstractButton>(id);
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(IDC_START_SCAN, &CFilmdeckDlg::OnStartScan);
    onClick(IDC_CANCEL_SCAN, &CFilmdeckDlg::OnCancelScan);
    onClick(IDC_CALIBRATE_IR, &CFilmdeckDlg::OnCalibrateIr);
    onClick(IDC_EJECT, &CFilmdeckDlg::OnEject);
    onClick(IDC_VIEW_LOG, &CFilmdeckDlg::OnViewLog);
    onClick(IDC_REFRESH_HISTOGRAM, &CFilmdeckDlg::OnRefreshHistogram);
    onClick(IDC_TEST_PURPOSE, &CFilmdeckDlg::OnTestPurpose);
    onClick(IDC_OPEN_CONFIG, &CFilmdeckDlg::OnOpenConfig);
    onClick(IDC_SAVE_CONFIG, &CFilmdeckDlg::OnSaveConfig);
    onClick(IDC_DEFAULT_CONFIG, &CFilmdeckDlg::OnDefaultConfig);
    // OK takes the controls into settings_ before it accepts; Cancel rejects without reading them.
    connect(controlAs<QAbstractButton>(IDOK), &QAbstractButton::clicked, this, [this] {
        ControlsToData();
        accept();
    });
    connect(controlAs<QAbstractButton>(IDCANCEL), &QAbstractButton::clicked, this,
            &QDialog::reject);

    onClick(IDC_POSITIVE, &CFilmdeckDlg::OnPositive);
    onClick(IDC_NEGATIVE, &CFilmdeckDlg::OnNegative);
    onClick(IDC_IR_OFF, &CFilmdeckDlg::OnIrOff);
    onClick(IDC_IR_ON, &CFilmdeckDlg::OnIrOn);
    onClick(IDC_DPI500, &CFilmdeckDlg::OnDpi500);
    onClick(IDC_DPI1000, &CFilmdeckDlg::OnDpi1000);
    onClick(IDC_DPI2000, &CFilmdeckDlg::OnDpi2000);
    onClick(IDC_DPI4000, &CFilmdeckDlg::OnDpi4000);
    onClick(IDC_COLOR42, &CFilmdeckDlg::OnColor42Bit);
    onClick(IDC_COLOR24, &CFilmdeckDlg::OnColor24Bit);
    onClick(IDC_GRAY14, &CFilmdeckDlg::OnGray14Bit);
    onClick(IDC_GRAY8, &CFilmdeckDlg::OnGray8Bit);
    onClick(IDC_BLACKWHITE, &CFilmdeckDlg::OnBlackWhite);
}

void CFilmdeckDlg::OnPositive() {
    // Takes every control into the members; the checked radio makes the medium 0.
    ControlsToData();
}

void CFilmdeckDlg::OnNegative() {
    settings_.medium = 1;
}

void CFilmdeckDlg::OnIrOff() {
    settings_.infrared = 0;
}

void CFilmdeckDlg::OnIrOn() {
    settings_.infrared = 1;
}

void CFilmdeckDlg::OnDpi500() {
    settings_.resolution = 500;
}

void CFilmdeckDlg::OnDpi1000() {
    settings_.resolution = 1000;
}

void CFilmdeckDlg::OnDpi2000() {
    settings_.resolution = 2000;
}

void CFilmdeckDlg::OnDpi4000() {
    settings_.resolution = 4000;
}

void CFilmdeckDlg::setComposition(int composition, int bits) {
    composition_ = composition;
    bits_ = bits;
}

// 42-bit colour is 14 bits for each of three channels and 24-bit colour 8 each; black and white is
// 1 bit.
void CFilmdeckDlg::OnColor42Bit() {
    setComposition(kCompositionColour, 14);
}

void CFilmdeckDlg::OnColor24Bit() {
    setComposition(kCompositionColour, 8);
}

void CFilmdeckDlg::OnGray14Bit() {
    setComposition(kCompositionGrey, 14);
}

void CFilmdeckDlg::OnGray8Bit() {
    setComposition(kCompositionGrey, 8);
}

void CFilmdeckDlg::OnBlackWhite() {
    setComposition(kCompositionBlackWhite, 1);
}

// Returns a reference, so ControlsToData writes through it; any id not listed, IDC_DESCRIPTION
// among them, gives the description.
std::string& CFilmdeckDlg::textMember(int id) {
    switch (id) {
        case IDC_SCANNER_ID:
            return settings_.scannerId;
        case IDC_LOGVIEWER:
            return settings_.logViewer;
        case IDC_LOGFILE:
            return settings_.logFile;
        case IDC_DIRECTORY:
            return settings_.directory;
        case IDC_PREFIX:
            return settings_.prefix;
        case IDC_RED_GAIN:
            return settings_.gain[0];
        case IDC_GREEN_GAIN:
            return settings_.gain[1];
        case IDC_BLUE_GAIN:
            return settings_.gain[2];
        case IDC_RED_OFFSET:
            return settings_.offset[0];
        case IDC_GREEN_OFFSET:
            return settings_.offset[1];
        case IDC_BLUE_OFFSET:
            return settings_.offset[2];
        case IDC_RED_SHUTTER:
            return settings_.shutter[0];
        case IDC_GREEN_SHUTTER:
            return settings_.shutter[1];
        case IDC_BLUE_SHUTTER:
            return settings_.shutter[2];
        case IDC_MODE:
            return settings_.mode;
        case IDC_SPEED:
            return settings_.speed;
        case IDC_ENLARGE:
            return settings_.enlarge;
        case IDC_GAMMA:
            return settings_.gamma;
        case IDC_AUTHOR:
            return settings_.author;
        case IDC_COPYRIGHT:
            return settings_.copyright;
        default:
            return settings_.description;
    }
}

void CFilmdeckDlg::DataToControls() {
    for (int id : kTextEdits)
        controlAs<QLineEdit>(id)->setText(qt(textMember(id)));
    for (int i = 0; i < 6; ++i)
        controlAs<QCheckBox>(IDC_FRAME1 + i)->setChecked(settings_.frames[i] != 0);
    // The last ticked resolution wins, and its radio is kFirstDpiRadio plus its index: a tick at
    // index 1 checks radio 3, which is 1000 dpi. No tick leaves -1, which unchecks every dpi
    // radio.
    int tick = -1;
    for (int i = 0; i < 4; ++i)
        if (resolutionTicks_[i] != 0)
            tick = kFirstDpiRadio + i;
    checkIndex(dpiGroup_, tick);
    // A medium or infrared value outside its group's buttons leaves no radio checked.
    checkIndex(mediumGroup_, settings_.medium);
    checkIndex(infraredGroup_, settings_.infrared);
}

void CFilmdeckDlg::ControlsToData() {
    for (int id : kTextEdits)
        textMember(id) = controlAs<QLineEdit>(id)->text().toStdString();
    for (int i = 0; i < 6; ++i)
        settings_.frames[i] = controlAs<QCheckBox>(IDC_FRAME1 + i)->isChecked() ? 1 : 0;
    // The four dpi radios are read by consecutive ids starting at IDC_DPI500.
    for (int i = 0; i < 4; ++i)
        resolutionTicks_[i] = controlAs<QRadioButton>(IDC_DPI500 + i)->isChecked() ? 1 : 0;
    // checkedId is -1 when no radio in the group is checked.
    settings_.medium = mediumGroup_->checkedId();
    settings_.infrared = infraredGroup_->checkedId();
}

void CFilmdeckDlg::EnableControls(bool enable) {
    // Start Scan, Calibrate IR and Eject stay grey while the job thread runs, even when enable is
    // true, and the other listed controls follow enable. Controls outside kEnabledWithScan keep
    // their state.
    const bool jobRunning = scanJob_.IsRunning();
    for (int id : kEnabledWithScan) {
        const bool scannerAction =
            id == IDC_START_SCAN || id == IDC_CALIBRATE_IR || id == IDC_EJECT;
        control(id)->setEnabled(enable && !(scannerAction && jobRunning));
    }
}

// Both boxes carry the dialog's title as their caption.
void CFilmdeckDlg::message(const std::string& text) {
    showMessage(this, qt(text), windowTitle());
}

void CFilmdeckDlg::errorMessage(const std::string& text) {
    showError(this, qt(text), windowTitle());
}

void CFilmdeckDlg::setBarRange(int id, int low, int high) {
    controlAs<QProgressBar>(id)->setRange(low, high);
}

void CFilmdeckDlg::setBarPosition(int id, int position) {
    auto* bar = controlAs<QProgressBar>(id);
    // A position below the range shows an empty bar; one above it a full bar.
    if (position < bar->minimum())
        bar->setMinimum(position);
    // For example, SP_DONE sets the frame bar, ranged 1 to n, to 0; the minimum drops to 0 and the
    // bar shows empty. A position above the maximum is set to the maximum.
    bar->setValue(std::min(position, bar->maximum()));
}

void CFilmdeckDlg::customEvent(QEvent* event) {
    // Only posted-message events are handled here, and others go to QDialog. Of those, only
    // WM_SCAN_PROGRESS is acted on, with wParam as the progress code and lParam as its value.
    if (event->type() != PostedMessageEvent::eventType()) {
        QDialog::customEvent(event);
        return;
    }
    const auto* posted = static_cast<PostedMessageEvent*>(event);
    if (posted->message() == WM_SCAN_PROGRESS)
        OnScanProgress(static_cast<long>(posted->wParam()), static_cast<long>(posted->lParam()));
}

int CFilmdeckDlg::overallPosition(long pass) {
    // During calibration, the position is the count of infrared passes seen so far less one, never
    // below 0, so the first run shows 0 and the fourth shows 3.
    if (scanJob_.Calibration()) {
        // Each calibration run's infrared pass (pass 1) starts the next of the four.
        if (pass == 1)
            ++calibrationRuns_;
        return std::max(calibrationRuns_ - 1, 0);
    }
    // For a scan, passes come two to a frame, with pass clamped to 0..11 for six frames, and the
    // odd bit marks the infrared pass. Pass 5 gives frame 2 and infrared 1, so the position is
    // passBase_[2] + 1, or passBase_[2] alone when passesPerFrame_ is 1.
    const int k = static_cast<int>(std::clamp(pass, 0L, 11L)) / 2;
    const int infraredPass = static_cast<int>(pass & 1);
    return passBase_[k] + std::min(infraredPass, passesPerFrame_ - 1);
}

void CFilmdeckDlg::OnScanProgress(long code, long value) {
    switch (code) {
        case SP_VISIBLE_START:
        case SP_IR_START:
            setBarRange(IDC_PROGRESS_FRAME, 1, static_cast<int>(value));
            // At least 1, so a total of 0 gives a range of 0 to 1 rather than 0 to 0.
            setBarRange(IDC_PROGRESS_OVERALL, 0, std::max(overallTotal_, 1));
            break;
        case SP_VISIBLE_LINES:
        case SP_IR_LINES:
            setBarPosition(IDC_PROGRESS_FRAME, static_cast<int>(value));
            break;
        case SP_PASS:
            setBarPosition(IDC_PROGRESS_OVERALL, overallPosition(value));
            break;
        case SP_DONE:
            setBarPosition(IDC_PROGRESS_FRAME, 0);
            // The job posts its end just before its thread returns: the controls come back
            // once the thread has really ended. Calibrate IR's runs each post an end of their
            // own; only the thread's end ends them.
            if (scanJob_.IsRunning()) {
                // EnableControls still greys Start Scan, Calibrate IR and Eject while the thread
                // runs; jobEnded enables them once the poll sees the end.
                if (!scanJob_.Calibration())
                    EnableControls(true);
                jobEndPoll_->start();
            } else {
                // The thread has already ended, so the end is handled at once without the poll.
                jobEnded();
            }
            break;
        default:
            break;
    }
}

void CFilmdeckDlg::jobEnded() {
    // Joined first, so Report and StopRequested are read only after the thread has finished.
    scanJob_.Join();
    EnableControls(true);
    // A job that ran to its end without a failure leaves the Overall bar full.
    const bool whole = !scanJob_.StopRequested() && scanJob_.Report().failures().empty();
    setBarPosition(IDC_PROGRESS_OVERALL,
                   whole ? controlAs<QProgressBar>(IDC_PROGRESS_OVERALL)->maximum() : 0);
    setBarPosition(IDC_PROGRESS_FRAME, 0);
    // reportPending_ is cleared before any box opens, so a further call for the same job reports
    // nothing.
    if (!reportPending_)
        return;
    reportPending_ = false;
    const std::string failures = scanFailureText(scanJob_.Report(), scanJob_.Calibration());
    if (!scanJob_.Calibration() && scanJob_.StopRequested()) {
        // The frames scanned before the stop stay: say which are whole and which lack a pass.
        const std::string kept = cancelledScanText(scanJob_.Report());
        if (failures.empty())
            message(kept);
        else
            errorMessage(kept + "\n" + failures);
        return;
    }
    if (!failures.empty()) {
        errorMessage(failures);
        return;
    }
    // A scan that ends with neither a stop nor a failure shows nothing; only calibration reports
    // its success or its cancellation.
    if (!scanJob_.Calibration())
        return;
    if (scanJob_.StopRequested())
        message("Calibrate IR was cancelled: the calibration scans are not complete.\n");
    else
        message(
            "Calibrate IR has finished: the calibration scans for 500, 1000, 2000 and 4000 "
            "dpi are in " +
            calibrationScanFolder(settings_.directory) + ".\n");
}

bool CFilmdeckDlg::jobHoldsDialog() const {
    // True while a job runs with OK greyed, which EnableControls(false) does; only then do Escape
    // and the close button cancel the scan.
    return scanJob_.IsRunning() && !control(IDOK)->isEnabled();
}

void CFilmdeckDlg::keyPressEvent(QKeyEvent* event) {
    // Escape closes a dialog; while a scan holds Quit greyed it cancels the scan instead.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        jobHoldsDialog()) {
        OnCancelScan();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFilmdeckDlg::closeEvent(QCloseEvent* event) {
    // While a running job holds Quit and Cancel greyed the window's close button does what
    // Escape does: Cancel Scan. The dialog stays until the user closes it again.
    if (jobHoldsDialog()) {
        OnCancelScan();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CFilmdeckDlg::done(int result) {
    // Closing with a job running stops the job and waits for its thread under a wait cursor, so
    // the dialog does not end with the thread alive.
    if (scanJob_.IsRunning()) {
        scanJob_.Stop(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        scanJob_.Join();
        QApplication::restoreOverrideCursor();
    }
    // With the job ended, the poll must not call jobEnded on a dialog that has closed.
    jobEndPoll_->stop();
    reportPending_ = false;  // no message box after the dialog has gone
    QDialog::done(result);
}

void CFilmdeckDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click anywhere in the dialog opens a menu with one entry, About; exec blocks until
    // the menu closes.
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About Filmdeck..."), this, &CFilmdeckDlg::OnAbout);
    menu.exec(event->globalPos());
}

void CFilmdeckDlg::OnAbout() {
    // Modal and parented to this dialog, so it shows the dialog's window icon.
    CAboutDlg about(this);
    about.exec();
}
