// The scanner program's one dialog: every setting in its members, every action on a button.
// The scan job and Calibrate IR's runs go to a worker thread and report through posted
// progress messages.
#pragma once

#include <QDialog>
#include <QHash>
#include <array>
#include <string>

#include "scanner/job/ScanJob.h"
#include "scanner/settings/ScanSettings.h"
#include "scanner/commands/ScannerStartup.h"
#include "platform/ui/WidgetMessageTarget.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QProgressBar;
class QTimer;
class CHistogramCtrl;
class CPageTabCtrl;
class DialogUnits;

class CFilmdeckDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CFilmdeckDlg(QWidget* parent = nullptr);
    ~CFilmdeckDlg() override;

    // The control of a template id (the "Positive" radio for 1000), or null.
    QWidget* control(int id) const { return controls_.value(id, nullptr); }
    template <class T>
    T* controlAs(int id) const {
        return qobject_cast<T*>(control(id));
    }
    CPageTabCtrl* pages() const { return pages_; }
    CHistogramCtrl* histogramCtrl() const { return histogram_; }
    CScanJob& scanJob() { return scanJob_; }

    // The members: settings, image composition and bits per sample.
    const ScanSettings& settings() const { return settings_; }
    int composition() const { return composition_; }
    int bits() const { return bits_; }

    // Shows the members in the controls.
    void DataToControls();
    // Takes the controls into the members.
    void ControlsToData();
    // Enables or disables the controls a running scan must not see changed. Start Scan,
    // Calibrate IR and Eject stay disabled while the scan job's thread runs.
    void EnableControls(bool enable);
    // Starts the scanner up on the first action that needs it; 0 when it is ready.
    int EnsureScanner();

    void OnStartScan();
    void OnCancelScan();
    void OnCalibrateIr();
    void OnEject();
    void OnViewLog();
    void OnRefreshHistogram();
    void OnTestPurpose();
    void OnOpenConfig();
    void OnSaveConfig();
    void OnDefaultConfig();
    void OnAbout();
    // The medium, infrared, resolution and composition radios.
    void OnPositive();
    void OnNegative();
    void OnIrOff();
    void OnIrOn();
    void OnDpi500();
    void OnDpi1000();
    void OnDpi2000();
    void OnDpi4000();
    void OnColor42Bit();
    void OnColor24Bit();
    void OnGray14Bit();
    void OnGray8Bit();
    void OnBlackWhite();

    // Closing (Quit, Escape, the window's close button) while the scan job runs asks it to
    // stop and waits for it (at most its current pass) before the dialog goes.
    void done(int result) override;

  protected:
    // While a running job holds Quit greyed, Escape and the window's close button act as
    // Cancel Scan.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void OnInitDialog();
    void createControls(const DialogUnits& units);
    void assignPages();
    void connectHandlers();
    void OnScanProgress(long code, long value);
    void jobEnded();
    void setComposition(int composition, int bits);
    // Hands the members over and starts the scan job, or Calibrate IR's runs, on its thread.
    void startJob(bool calibration);
    // Where SP_PASS puts the Overall bar.
    int overallPosition(long pass);
    // Both bars empty, the job's stop request cleared: before a scan or a calibration.
    void prepareRun();
    // A job runs and no stop was asked for: Quit is greyed.
    bool jobHoldsDialog() const;
    void setBarRange(int id, int low, int high);
    void setBarPosition(int id, int position);
    // Hands the members to the scan job's entry points (paths, gamma, histogram, options,
    // scan-mode values, texts).
    void handOverToJob() const;
    std::string& textMember(int id);
    void message(const std::string& text);
    // A message box with the error icon: what failed or was refused.
    void errorMessage(const std::string& text);

    template <class T>
    T* add(int id, T* widget);

    // Members (the settings hold the resolution; the ticks follow it).
    ScanSettings settings_;
    std::array<int, 4> resolutionTicks_{};
    int composition_ = kCompositionColour;
    int bits_ = 14;

    QHash<int, QWidget*> controls_;
    CPageTabCtrl* pages_ = nullptr;
    CHistogramCtrl* histogram_ = nullptr;
    QButtonGroup* mediumGroup_ = nullptr;
    QButtonGroup* infraredGroup_ = nullptr;
    QButtonGroup* compositionGroup_ = nullptr;
    QButtonGroup* dpiGroup_ = nullptr;
    QTimer* jobEndPoll_ = nullptr;

    ScannerStartup startup_;
    bool reportPending_ = false;
    // The Overall bar: the passes before each holder frame's first, passes per frame, total.
    static constexpr int kCalibrationRuns = 4;
    std::array<int, 6> passBase_{};
    int passesPerFrame_ = 2;
    int overallTotal_ = 0;
    int calibrationRuns_ = 0;
    // The target must outlive the job's thread: the job is declared after it.
    WidgetMessageTarget target_{this};
    CScanJob scanJob_;
};
