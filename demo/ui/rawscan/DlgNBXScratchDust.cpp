/*
 * Edits the two whole numbers of a scan's scratch-and-dust settings, keeping the last confirmed
 * set in values_ and the settings file path in file_. fill copies a set into the two edits, and
 * take reads them back, refusing with a warning unless both parse as whole numbers; every button
 * goes through these two. The constructor and setValues load values_, and showEvent repaints the
 * edits from it. Only OK and "Set as My Default" overwrite values_.
 */
#include "demo/ui/rawscan/DlgNBXScratchDust.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "demo/ui/rawscan/NbxDialogWidgets.h"
#include "platform/ui/DialogSeam.h"

DlgNBXScratchDust::DlgNBXScratchDust(std::filesystem::path settingsFolder, QWidget* parent)
    : QDialog(parent), file_(std::move(settingsFolder) / kNbxScratchDustFile) {
    setWindowTitle("Scratch and Dust Detection");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    threshold_ = makeNbxEdit(this, 1064);
    pixels_ = makeNbxEdit(this, 1065);
    grid->addWidget(new QLabel("Threshold", this), 0, 0);
    grid->addWidget(threshold_, 0, 1);
    grid->addWidget(new QLabel("Number of pix to search", this), 1, 0);
    grid->addWidget(pixels_, 1, 1);
    layout->addLayout(grid);

    // Controls of the dialog that do nothing yet; shown disabled so no one expects an effect.
    auto* inert = new QHBoxLayout;
    for (const char* text : {"Check1", "Check2"}) {
        auto* box = new QCheckBox(text, this);
        box->setEnabled(false);
        inert->addWidget(box);
    }
    for (const char* text : {"Up", "Left", "Right", "Down", "Apply"}) {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        button->setEnabled(false);
        inert->addWidget(button);
    }
    layout->addLayout(inert);

    auto* buttons = new QHBoxLayout;
    QPushButton* getMine = makeNbxButton(this, 1048, "Get My Defaults");
    QPushButton* getBuiltIn = makeNbxButton(this, 1049, "Get Default Defaults");
    QPushButton* setMine = makeNbxButton(this, 1050, "Set as My Default");
    for (QPushButton* b : {getMine, getBuiltIn, setMine})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(getMine, &QPushButton::clicked, this, [this] {
        // The file is read over a base: the typed values when take accepts them, otherwise the
        // confirmed values_ after take's warning. The edits change only when the read reports
        // success.
        NbxScratchDust shown;
        if (!take(shown))
            shown = values_;
        if (readNbxScratchDust(file_, shown))
            fill(shown);
    });
    connect(getBuiltIn, &QPushButton::clicked, this, [this] { fill(builtInNbxScratchDust()); });
    connect(setMine, &QPushButton::clicked, this, [this] {
        // Takes the edits straight into values_, so a later Cancel does not undo them; with
        // unparsable edits nothing is written.
        if (!take(values_))
            return;
        const std::string error = writeNbxScratchDust(file_, values_);
        if (!error.empty())
            showError(this, QString::fromStdString(error));
    });
    // OK accepts only when both edits parse; otherwise the dialog stays open after take's warning.
    addNbxOkCancel(this, layout, [this] {
        if (take(values_))
            accept();
    });

    // Built-in values come first, then the file is read over them; the read's result is ignored,
    // so whatever it leaves in values_ is shown.
    values_ = builtInNbxScratchDust();
    readNbxScratchDust(file_, values_);
    fill(values_);
}

void DlgNBXScratchDust::setValues(const NbxScratchDust& values) {
    values_ = values;
    fill(values_);
}

void DlgNBXScratchDust::showEvent(QShowEvent* event) {
    // Repaints from values_ on every showing, so text that was typed and then cancelled is not
    // seen again.
    fill(values_);
    QDialog::showEvent(event);
}

void DlgNBXScratchDust::fill(const NbxScratchDust& values) {
    threshold_->setText(QString::number(values.threshold));
    pixels_->setText(QString::number(values.pixels));
}

bool DlgNBXScratchDust::take(NbxScratchDust& values) {
    auto threshold = nbxEditInt(threshold_);
    auto pixels = nbxEditInt(pixels_);
    // Both edits are parsed before either is checked, and on failure values is left untouched;
    // "1.5" or an empty edit fails.
    if (!threshold || !pixels) {
        showNbxProblem(this, "Threshold and Number of pix to search must be whole numbers");
        return false;
    }
    values = NbxScratchDust{*threshold, *pixels};
    return true;
}
