// "Batch Conversion...": converts every raw scan under a folder tree that has no visible TIFF
// yet (open, Defaults, Scratch and Dust Detection, Inpaint, save, close) with the stored
// settings, and keeps watching the tree for new scans until it is stopped. The job thread
// counts and paces; every step runs here, on the user-interface thread, in batch mode.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "demo/rawscan/NbxBatch.h"
#include "platform/ui/WidgetMessageTarget.h"

class CDemoDoc;
class QLineEdit;
class QListWidget;

// The message the job posts its steps with.
constexpr unsigned WM_BATCH_STEP = 0x0400;

class DlgNBXBatchConversion : public QDialog {
    Q_OBJECT
  public:
    explicit DlgNBXBatchConversion(QWidget* parent = nullptr);
    ~DlgNBXBatchConversion() override;

    // "Calculate": counts the pending scans of the folder into "Number of scans to process:" and
    // lists the descriptors that cannot be converted under "Skipped scans:".
    void OnCalculate();
    // "Start Conversion": starts the job on the folder. A job that waits for new scans stops
    // and the new one starts; while a scan is being converted the action field says why not.
    void OnStartConversion();
    // "Cancel Conversion": the job stops after the current count or step.
    void OnCancelConversion();
    // Performs one posted step (codes 1 to 10 and 99).
    void OnBatchStep(int code, int value);

    QLineEdit* field(int id) const;
    CNBXBatchJob& job() { return *job_; }
    NbxBatchState& state() { return state_; }
    // The scans skipped in this run, with the reason, as listed in the dialog.
    QStringList skippedScans() const;
    // The scans converted in this run, as listed in the dialog (a visible-only one with a note).
    QStringList convertedScans() const;

    void done(int result) override;

  protected:
    void customEvent(QEvent* event) override;

  private:
    void setAction(const QString& text);
    void showMissingFolder();
    // Shows the scan with its reason in the action field, and adds it to "Skipped scans:"
    // unless it is listed there already.
    void listSkipped(const std::string& scan, const QString& reason);
    // Adds the converted scan to "Converted scans:".
    void listConverted(const std::string& scan, bool visibleOnly);
    void performStep(const NbxBatchStepData& step);
    void openScan(const std::string& scan);
    // Skips the scan for the rest of the run and ends its steps.
    void fail(const std::string& scan, const QString& reason);
    void stopAndJoin();

    NbxBatchState state_;
    std::unique_ptr<CNBXBatchJob> job_;
    WidgetMessageTarget target_{this};
    QPointer<CDemoDoc> batchDoc_;
    std::string batchScan_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* converted_ = nullptr;
    QLineEdit* remaining_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLineEdit* action_ = nullptr;
    QListWidget* skipped_ = nullptr;
    QListWidget* convertedList_ = nullptr;
    bool countShown_ = false;  // "Number of scans to process:" holds this run's first count
    bool actionNamesMissingFolder_ = false;  // the action field holds the missing-folder text
};

// The dialog whose job runs, or null.
extern DlgNBXBatchConversion* g_pBatchDialog;
