// The application object of demo: start-up and shut-down, the document template, the
// profile, the image counter, the JPEG quality and text-tool settings, and the commands
// that need no document (open, close all, about, built-in images, generated image).
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>

#include "demo/ui/framework/CommandRouting.h"
#include "platform/ui/IniProfile.h"
#include "demo/ui/framework/RecentFileList.h"
#include "demo/ui/framework/TextToolSettings.h"

class CDocTemplate;
class CDocument;
class CMainFrame;
class KitImage;
class QPrinter;
class QWidget;

class CDemoApp : public CommandTarget {
  public:
    // The profile file; by default demo.ini in the user's configuration folder.
    explicit CDemoApp(std::filesystem::path profilePath = IniProfile::defaultPath("demo.ini"));
    ~CDemoApp() override;
    CDemoApp(const CDemoApp&) = delete;
    CDemoApp& operator=(const CDemoApp&) = delete;

    // Start-up; `arguments` are the command line's words after the program name, joined by
    // blanks into one path. False when the program cannot start.
    bool InitInstance(const QStringList& arguments);

    CMainFrame* mainFrame() const { return mainFrame_.get(); }
    QWidget* mainWindow() const;
    CDocTemplate* docTemplate() const { return docTemplate_.get(); }
    IniProfile& profile() { return profile_; }

    CDocument* OpenDocumentFile(const QString& path);
    // An entry of the recent-file list: opened, and dropped from the list when it cannot be.
    void openRecentFile(const std::string& path);
    // A new document in its own window holding `image`, titled `title` (counter in %1).
    CDocument* NewImageDocument(std::unique_ptr<KitImage> image, const QString& titleFormat);
    // The printer that Print Setup sets up and Print and Print Preview use.
    QPrinter& printer();
    // Writes the text-tool and JPEG settings into the profile and saves it (unless the
    // profile could not be read nor moved aside: then the file stays as it is).
    void writeProfileSettings();

    // Closes every document still being opened, its decode stopped (the helper killed): Close
    // All and Exit do so before they ask about the modified documents.
    void CloseOpeningDocuments();
    // Asks about every modified document in turn; false when the user cancels.
    bool SaveAllModified();
    void OnFileOpen();
    void OnWindowCloseAll();
    void OnAppAbout();
    // Loads built-in image `resource` (see DemoResources) as a new document.
    void loadResourceImage(int commandId);
    void OnImageCreateFromArray();
    // "Demo Save MultiPageTIFF" and "Demo Save Animated GIF": multipage.tif and ani.gif in
    // the current folder (DemoFileCommands.cpp).
    void OnImageSaveMultiPageTiff();
    void OnImageSaveAnimatedGif();
    // "Download from URL ..." (DownloadCommand.cpp).
    void OnImageDownloadFromUrl();
    // "Batch Conversion...": the batch dialog, modally (the main frame's and the documents'
    // command).
    void OnNbxBatchConversion();

    std::string startFolder;
    int m_nextImageNumber = 1;
    int jpegQuality = 90;
    tagKitTextInfo textInfo;
    RecentFileList recentFiles;

  private:
    void addCommands();
    // Reads the profile. One that cannot be read is kept aside under another name, so that
    // the settings saved at exit do not replace it, and the defaults are used; the returned
    // text says so ("" when the profile was read).
    QString loadProfile();

    IniProfile profile_;
    bool keepProfileFile_ = false;  // unreadable and still in place: never written over
    std::unique_ptr<CDocTemplate> docTemplate_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<QPrinter> printer_;
};

// The one application object, or null before it is made.
CDemoApp* theApp();
