#include "demo/ui/rawscan/DlgNBXBatchConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "platform/ui/DialogSeam.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/rawscan/NbxBatchCommand.h"
#include "demo/ui/rawscan/NbxDialogWidgets.h"
#include "demo/ui/rawscan/NbxPair.h"
#include "demo/rawscan/RawTiff.h"

DlgNBXBatchConversion* g_pBatchDialog = nullptr;

namespace {

// Stands in for the message boxes while a batch step runs: nobody is there to answer, so each
// text is kept for the action field and the box gets its cautious answer.
class BatchMessages : public DialogSeam {
  public:
    BatchMessages() : previous_(&dialogs()) { setDialogs(this); }
    ~BatchMessages() override { setDialogs(previous_); }
    BatchMessages(const BatchMessages&) = delete;
    BatchMessages& operator=(const BatchMessages&) = delete;

    DialogAnswer answerMessage(QWidget*, const MessageRequest& request) override {
        texts << request.text;
        switch (request.buttons) {
            case MessageButtons::Ok:
                return DialogAnswer::Ok;
            case MessageButtons::YesNo:
                return DialogAnswer::No;
            default:
                return DialogAnswer::Cancel;
        }
    }
    FileDialogResult file(QWidget*, const FileDialogRequest&) override { return {}; }

    QStringList texts;

  private:
    DialogSeam* previous_;
};

// Batch mode for the life of the object.
struct BatchMode {
    BatchMode() { g_bBatchMode = true; }
    ~BatchMode() { g_bBatchMode = false; }
};

// The last message as one line, for the action field and the list of skipped scans.
QString lastText(const QStringList& texts, const QString& otherwise) {
    return texts.isEmpty() ? otherwise : QString(texts.back()).replace('\n', ": ");
}

QString missingFolderText(const QString& folder) {
    return QString("The folder \"%1\" does not exist.").arg(folder);
}

bool folderExists(const QString& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder.toStdString(), ec);
}

// A list of scans with their notes: a path is read whole, so long lines wrap instead of
// scrolling sideways, and each item's tooltip holds its text.
QListWidget* makeScanList(QWidget* parent, const QString& name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    list->setMaximumHeight(110);
    return list;
}

QStringList itemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Adds "<scan>" or "<scan>: <note>" unless the scan is listed already.
void addScanItem(QListWidget* list, const std::string& scan, const QString& note) {
    const QString path = QString::fromStdString(scan);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == path)
            return;
    const QString text = note.isEmpty() ? path : path + ": " + note;
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, path);
    item->setToolTip(text);
}

constexpr const char* kVisibleOnlyNote = "visible only: no dust or scratch removal";

}  // namespace

void runNbxBatchConversion(QWidget* parent) {
    DlgNBXBatchConversion dialog(parent);
    dialog.exec();
}

DlgNBXBatchConversion::DlgNBXBatchConversion(QWidget* parent)
    : QDialog(parent), job_(std::make_unique<CNBXBatchJob>(state_)) {
    setWindowTitle("NBX Batch Conversion");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Convert these scans using your Default NBX Settings?", this));
    auto* grid = new QGridLayout;
    const std::pair<int, const char*> rows[] = {{1072, "Dir:"},
                                                {1073, "Number of scans to process:"},
                                                {1075, "Converted files:"},
                                                {1076, "Total files remaining:"},
                                                {1077, "Now converting:"},
                                                {1078, "Action"}};
    int r = 0;
    for (const auto& [id, text] : rows) {
        grid->addWidget(new QLabel(text, this), r, 0);
        QLineEdit* edit = makeNbxEdit(this, id, 360);
        if (id != 1072)
            edit->setReadOnly(true);
        grid->addWidget(edit, r++, 1);
    }
    layout->addLayout(grid);
    folder_ = field(1072);
    number_ = field(1073);
    converted_ = field(1075);
    remaining_ = field(1076);
    current_ = field(1077);
    action_ = field(1078);
    folder_->setText(QDir::homePath() + "/nbx/");

    auto* buttons = new QHBoxLayout;
    QPushButton* calculate = makeNbxButton(this, 1071, "Calculate");
    QPushButton* start = makeNbxButton(this, 1074, "Start Conversion");
    QPushButton* cancel = makeNbxButton(this, 1031, "Cancel Conversion");
    for (QPushButton* b : {calculate, start, cancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(calculate, &QPushButton::clicked, this, &DlgNBXBatchConversion::OnCalculate);
    connect(start, &QPushButton::clicked, this, &DlgNBXBatchConversion::OnStartConversion);
    connect(cancel, &QPushButton::clicked, this, &DlgNBXBatchConversion::OnCancelConversion);

    layout->addWidget(new QLabel("Note: Cancel might take a while", this));
    layout->addWidget(
        new QLabel("Note: all NBX Scans in all subdirectories will be converted", this));
    layout->addWidget(new QLabel("Converted scans:", this));
    convertedList_ = makeScanList(this, "converted");
    layout->addWidget(convertedList_);
    layout->addWidget(new QLabel("Skipped scans:", this));
    skipped_ = makeScanList(this, "skipped");
    layout->addWidget(skipped_);
    addNbxOkCancel(this, layout, [this] { accept(); });
}

DlgNBXBatchConversion::~DlgNBXBatchConversion() {
    stopAndJoin();
}

QLineEdit* DlgNBXBatchConversion::field(int id) const {
    return findChild<QLineEdit*>(nbxControlName(id));
}

QStringList DlgNBXBatchConversion::skippedScans() const {
    return itemTexts(skipped_);
}

QStringList DlgNBXBatchConversion::convertedScans() const {
    return itemTexts(convertedList_);
}

void DlgNBXBatchConversion::stopAndJoin() {
    job_->Stop(true);
    state_.busy = 0;
    job_->Join();
    if (g_pBatchDialog == this)
        g_pBatchDialog = nullptr;
}

void DlgNBXBatchConversion::done(int result) {
    // The job reads this dialog's state: it ends before the dialog does, and the steps it
    // posted are not performed any more (the message below waits in an event loop).
    stopAndJoin();
    QCoreApplication::removePostedEvents(this, PostedMessageEvent::eventType());
    QDialog::done(result);
    // A scan between its open and its save stays open, half converted: the user is told which.
    if (!batchDoc_.isNull()) {
        const QString scan = QString::fromStdString(batchScan_);
        batchDoc_.clear();
        showMessage(nbxMessageParent(),
                    QString("Batch conversion stopped. %1 is left open, not converted.").arg(scan),
                    windowTitle(), MessageIcon::Information);
    }
}

void DlgNBXBatchConversion::OnCalculate() {
    // What a new start would convert: the skipped scans of a run count again.
    int count = 0;
    std::string first;
    std::vector<UnusableScan> unusable;
    CountPendingScans(count, folder_->text().toStdString(), first, {}, &unusable);
    number_->setText(QString::number(count));
    // Without a run the list is this count's; during one, what the run listed stays.
    if (!job_->IsRunning())
        skipped_->clear();
    for (const UnusableScan& bad : unusable)
        addScanItem(skipped_, bad.descriptor, QString::fromStdString(bad.reason));
    if (!folderExists(folder_->text()))
        showMissingFolder();
    else if (actionNamesMissingFolder_)
        setAction(QString());
}

void DlgNBXBatchConversion::OnStartConversion() {
    if (!folderExists(folder_->text())) {
        showMissingFolder();
        return;
    }
    if (job_->IsRunning()) {
        // Between a scan's open and its save its documents are open: that scan ends first.
        if (!batchDoc_.isNull() && !job_->StopRequested()) {
            setAction(QString("Still converting %1: Cancel Conversion, then Start Conversion "
                              "again.")
                          .arg(QString::fromStdString(batchScan_)));
            return;
        }
        // Waiting for new scans, or counting: no document is touched, so the watch moves to
        // the folder of the field at once.
        stopAndJoin();
    }
    job_->Join();
    // No job runs now: a message still queued belongs to the run before (at least its
    // "Stopped batching"), and would take a step of the new run from the queue.
    QCoreApplication::removePostedEvents(this, PostedMessageEvent::eventType());
    // A scan a stopped run left open stays open for the user; it is not this run's scan.
    batchDoc_.clear();
    state_.folder = folder_->text().toStdString();
    // Each run starts afresh: its own count, and every scan gets another chance.
    state_.startRun();
    skipped_->clear();
    convertedList_->clear();
    // "Number of scans to process:" gets this run's first count.
    number_->clear();
    countShown_ = false;
    converted_->clear();
    remaining_->clear();
    current_->clear();
    setAction(QString());
    g_pBatchDialog = this;
    job_->Stop(false);
    job_->Start(&target_, WM_BATCH_STEP);
}

void DlgNBXBatchConversion::OnCancelConversion() {
    job_->Stop(true);
    state_.busy = 0;
    setAction("Cancelled.");
}

void DlgNBXBatchConversion::customEvent(QEvent* event) {
    if (event->type() != PostedMessageEvent::eventType()) {
        QDialog::customEvent(event);
        return;
    }
    auto* posted = static_cast<PostedMessageEvent*>(event);
    if (posted->message() == WM_BATCH_STEP)
        OnBatchStep(int(posted->wParam()), int(posted->lParam()));
}

void DlgNBXBatchConversion::setAction(const QString& text) {
    action_->setText(text);
    // The field is narrower than a path with its reason: the whole text on hover.
    action_->setToolTip(text);
    actionNamesMissingFolder_ = false;
}

void DlgNBXBatchConversion::showMissingFolder() {
    setAction(missingFolderText(folder_->text()));
    actionNamesMissingFolder_ = true;
}

void DlgNBXBatchConversion::OnBatchStep(int code, int value) {
    NbxBatchStepData step;
    if (!state_.takeStep(step))
        step = NbxBatchStepData{code, value, {}};
    performStep(step);
    // Only the steps the job waits for end its wait: the messages 1 to 3 are still queued when
    // it posts step 4, and clearing busy for them would let it run ahead of the documents.
    if (step.code >= kBatchOpen && step.code <= kBatchSave)
        state_.busy = 0;
}

void DlgNBXBatchConversion::performStep(const NbxBatchStepData& step) {
    switch (step.code) {
        case kBatchShowScan:
            current_->setText(QString::fromStdString(step.scan));
            return;
        case kBatchStarting:
            converted_->setText(QString::number(step.converted));
            setAction("Starting...");
            return;
        case kBatchRemaining:
            if (!countShown_)
                number_->setText(QString::number(step.value));
            countShown_ = true;
            remaining_->setText(QString::number(step.value));
            setAction("Loading...");
            return;
        case kBatchOpen:
            openScan(step.scan);
            return;
        case kBatchStopped:
            setAction("Stopped batching");
            return;
        case kBatchUnusable:
            listSkipped(step.scan, QString::fromStdString(step.reason));
            return;
        case kBatchWaiting:
            if (!countShown_)
                number_->setText("0");
            countShown_ = true;
            converted_->setText(QString::number(step.converted));
            remaining_->setText("0");
            current_->clear();
            setAction("Waiting for new scans...");
            return;
        default:
            break;
    }
    if (step.code < kBatchDefaults || step.code > kBatchSave)
        return;
    // The later steps work on the document step 4 opened for this very scan.
    if (batchDoc_.isNull() || batchScan_ != step.scan) {
        fail(step.scan, "the scan is not open");
        return;
    }
    CDemoDoc& doc = *batchDoc_;
    // A command the user started on the scan's windows is still changing the pictures.
    if (doc.IsBusy()) {
        fail(step.scan, "a command on the scan is still running");
        return;
    }
    BatchMessages messages;
    try {
        BatchMode batch;
        switch (step.code) {
            case kBatchDefaults: {
                doc.OnNbxDefaults();
                doc.RunNbxDefaults();
                nbxMarkAligned(nbxPairOf(doc));
                const int dpi = doc.image->GetRawScan().dpi;
                const float zoom = dpi > 2000   ? 0.125f
                                   : dpi > 1000 ? 0.25f
                                   : dpi > 500  ? 0.5f
                                                : 1.0f;
                for (CDemoDoc* d : {&doc, doc.linkedDoc})
                    if (d)
                        d->zoom = zoom;
                setAction("Scratch & Dust Detection...");
                break;
            }
            case kBatchScratchDust:
                doc.OnNbxScratchAndDustDetection();
                doc.RunNbxScratchDust();
                setAction("Inpaint...");
                break;
            case kBatchInpaint:
                doc.RunNbxInpaint();
                setAction("Save...");
                break;
            case kBatchSave: {
                const NbxPair pair = nbxPairOf(doc);
                KitImage* visible = pair.visibleImage();
                if (visible == nullptr)
                    throw std::runtime_error("the scan has no visible picture");
                saveRawScanTiff(visible->GetRawScan(), systemRawScanClock());
                // Converted all the same: its dust and scratches stay in the picture.
                listConverted(step.scan, pair.infraredImage() == nullptr);
                batchDoc_.clear();
                doc.OnCloseDocument();
                return;
            }
        }
    } catch (const std::exception& error) {
        fail(step.scan, QString::fromStdString(error.what()));
        return;
    }
    if (!messages.texts.isEmpty()) {
        fail(step.scan, messages.texts.back());
        return;
    }
    nbxRefreshPair(nbxPairOf(doc));
}

void DlgNBXBatchConversion::openScan(const std::string& scan) {
    BatchMessages messages;
    CDocument* opened = nullptr;
    {
        BatchMode batch;
        if (CDemoApp* app = theApp())
            opened = app->OpenDocumentFile(QString::fromStdString(scan));
    }
    batchDoc_ = dynamic_cast<CDemoDoc*>(opened);
    batchScan_ = scan;
    if (batchDoc_.isNull() || !batchDoc_->HasImage()) {
        fail(scan, lastText(messages.texts, "the scan cannot be opened"));
        return;
    }
    setAction("Set Defaults...");
}

void DlgNBXBatchConversion::listSkipped(const std::string& scan, const QString& reason) {
    addScanItem(skipped_, scan, reason);
    setAction(QString::fromStdString(scan) + ": " + reason);
}

void DlgNBXBatchConversion::listConverted(const std::string& scan, bool visibleOnly) {
    addScanItem(convertedList_, scan, visibleOnly ? kVisibleOnlyNote : QString());
}

void DlgNBXBatchConversion::fail(const std::string& scan, const QString& reason) {
    state_.skip(scan);
    state_.scanFailed = true;
    listSkipped(scan, reason);
    if (!batchDoc_.isNull()) {
        CDemoDoc* doc = batchDoc_;
        batchDoc_.clear();
        doc->OnCloseDocument();
    }
}
