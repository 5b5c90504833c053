#include "demo/ui/app/CDemoApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <iostream>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/app/DlgHistogramBar.h"
#include "demo/ui/framework/FileDialogs.h"
#include "demo/rawscan/KitImageNBX.h"

namespace {
CDemoApp* g_app = nullptr;
}

CDemoApp* theApp() {
    return g_app;
}

CDemoApp::CDemoApp(std::filesystem::path profilePath) : profile_(std::move(profilePath)) {
    std::error_code ec;
    startFolder = std::filesystem::current_path(ec).string();
    KitImageNBX::Register();
    g_app = this;
    addCommands();
}

CDemoApp::~CDemoApp() {
    if (docTemplate_)
        docTemplate_->CloseAllDocuments();
    // Opens stopped by closing their windows end before the program does.
    CDemoDoc::joinStoppedOpens();
    // Frames of closed documents are deleted from the event loop; finish them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainFrame_.reset();
    docTemplate_.reset();
    if (g_app == this)
        g_app = nullptr;
}

QWidget* CDemoApp::mainWindow() const {
    return mainFrame_.get();
}

QPrinter& CDemoApp::printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QString CDemoApp::loadProfile() {
    std::string why;
    if (profile_.load(&why))
        return {};
    const QString path = QString::fromStdString(profile_.path().string());
    std::string moveError;
    const std::filesystem::path kept = profile_.keepAside(&moveError);
    QString text;
    if (!kept.empty()) {
        text = QString("The settings file %1 could not be read (%2). It was kept as %3; demo "
                       "starts with the default settings.")
                   .arg(path, QString::fromStdString(why), QString::fromStdString(kept.string()));
    } else {
        keepProfileFile_ = true;
        text = QString("The settings file %1 could not be read (%2) nor moved aside (%3). demo "
                       "starts with the default settings and leaves the file as it is.")
                   .arg(path, QString::fromStdString(why), QString::fromStdString(moveError));
    }
    std::cerr << "demo: " << text.toStdString() << "\n";
    return text;
}

bool CDemoApp::InitInstance(const QStringList& arguments) {
    const QString profileProblem = loadProfile();
    recentFiles.read(profile_);
    docTemplate_ = std::make_unique<CDocTemplate>(
        [this] {
            auto* doc = new CDemoDoc;
            // A worker starting or ending changes which commands are enabled.
            QObject::connect(doc, &CDemoDoc::busyChanged, doc, [this] {
                if (mainFrame_)
                    mainFrame_->updateCommands();
            });
            // Every change of the image, whichever way it came, refreshes the commands'
            // states and the histogram bar.
            QObject::connect(doc, &CDemoDoc::imageChanged, doc, [this, doc] {
                if (mainFrame_)
                    mainFrame_->updateCommands();
                histogramNewImage(*doc);
            });
            return doc;
        },
        [] { return new CDemoView; });
    mainFrame_ = std::make_unique<CMainFrame>(*this);
    docTemplate_->setMdiArea(mainFrame_->mdiArea());
    docTemplate_->setListObserver([this] {
        if (!mainFrame_)
            return;
        mainFrame_->updateMenuBar();
        mainFrame_->updateCommands();
        // With the last document gone its type, size and time leave the status bar.
        if (docTemplate_->documents().empty())
            for (int pane : {2, 3, 4})
                mainFrame_->setPaneText(pane, QString());
    });
    readTextToolSettings(profile_, textInfo);
    jpegQuality = profile_.getInt("Options", "JpegQuality", 90);
    if (profile_.getInt("Screen", "maximized", 0) != 0)
        mainFrame_->showMaximized();
    else
        mainFrame_->show();
    mainFrame_->updateCommands();
    if (!profileProblem.isEmpty())
        showMessage(mainWindow(), profileProblem, QString(), MessageIcon::Warning);
    const QString path = arguments.join(' ');
    if (!path.isEmpty())
        OpenDocumentFile(path);
    return true;
}

CDocument* CDemoApp::OpenDocumentFile(const QString& name) {
    if (!docTemplate_)
        return nullptr;
    // Documents and the recent-file list hold full paths, valid from any working folder.
    const QString path =
        name.isEmpty() ? name : QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    CDocument* document = docTemplate_->OpenDocumentFile(path);
    // A file goes on opening on the worker: it becomes a recent file once it is shown, not
    // when it is refused, fails or is cancelled.
    if (auto* doc = dynamic_cast<CDemoDoc*>(document); doc && doc->IsOpening())
        QObject::connect(doc, &CDemoDoc::opened, doc,
                         [this, path] { recentFiles.add(path.toStdString()); });
    else if (document)
        recentFiles.add(path.toStdString());
    if (mainFrame_)
        mainFrame_->updateCommands();
    return document;
}

CDocument* CDemoApp::NewImageDocument(std::unique_ptr<KitImage> image, const QString& titleFormat) {
    if (!docTemplate_)
        return nullptr;
    auto* doc = dynamic_cast<CDemoDoc*>(docTemplate_->OpenDocumentFile(QString()));
    if (doc == nullptr)
        return nullptr;
    doc->SetImage(std::move(image));
    doc->SetTitle(CDemoDoc::NextImageTitle(titleFormat));
    doc->Refresh(HINT_REDRAW);
    doc->UpdateStatusBar();
    return doc;
}

void CDemoApp::writeProfileSettings() {
    writeTextToolSettings(profile_, textInfo);
    profile_.writeInt("Options", "JpegQuality", jpegQuality);
    recentFiles.write(profile_);
    if (keepProfileFile_)
        return;
    std::string error;
    if (!profile_.save(&error))
        showError(mainWindow(), QString::fromStdString(error));
}

void CDemoApp::OnFileOpen() {
    QStringList paths;
    int type = -1;
    // Every file chosen opens, each in its own window.
    if (PromptForFilesToOpen(mainWindow(), paths, &type))
        for (const QString& path : paths)
            OpenDocumentFile(path);
}

void CDemoApp::CloseOpeningDocuments() {
    if (!docTemplate_)
        return;
    // A copy: a document may close its raw-scan partner.
    const std::vector<CDocument*> documents = docTemplate_->documents();
    for (CDocument* document : documents)
        if (docTemplate_->contains(document))
            if (auto* doc = dynamic_cast<CDemoDoc*>(document); doc && doc->IsOpening())
                doc->OnCloseDocument();
}

bool CDemoApp::SaveAllModified() {
    if (!docTemplate_)
        return true;
    // A copy: saving changes titles, not the list, but a document may close its partner.
    const std::vector<CDocument*> documents = docTemplate_->documents();
    for (CDocument* document : documents)
        if (docTemplate_->contains(document) && !document->SaveModified())
            return false;
    return true;
}

void CDemoApp::OnWindowCloseAll() {
    // What is being opened is among "all": it stops at once, and nothing of it appears behind
    // the questions.
    CloseOpeningDocuments();
    if (docTemplate_ && SaveAllModified())
        docTemplate_->CloseAllDocuments();
}
