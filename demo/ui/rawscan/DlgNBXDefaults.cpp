/*
 * Builds the defaults dialog as a 4 by 8 table of shift edits, four value edits and two check
 * boxes, and moves NbxDefaults sets between them and the settings file. fill writes a set into the
 * controls and take reads them back, checking each field. values_ holds the confirmed set, and
 * showEvent restores it. The load buttons change only the controls, while OK and "Set as My
 * Defaults" are the buttons that change values_, and the latter also writes the file.
 */
#include "demo/ui/rawscan/DlgNBXDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "demo/ui/rawscan/NbxDialogWidgets.h"
#include "platform/ui/DialogSeam.h"

namespace {

// Indexed by table column; take names the failing cell with these and the row titles.
const char* const kColumnTitles[8] = {"REDx",  "REDy",  "GREENx", "GREENy",
                                      "BLUEx", "BLUEy", "IRx",    "IRy"};
const char* const kRowTitles[4] = {"500 dpi", "1000 dpi", "2000 dpi", "4000 dpi"};

}  // namespace

DlgNBXDefaults::DlgNBXDefaults(std::filesystem::path settingsFolder, QWidget* parent)
    : QDialog(parent), file_(std::move(settingsFolder) / kNbxDefaultsFile) {
    setWindowTitle("NBX Defaults");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    buildTable(grid);
    layout->addLayout(grid);

    auto* values = new QGridLayout;
    gamma_ = makeNbxEdit(this, 1054, 80);
    irScale_ = makeNbxEdit(this, 1052, 80);
    irTranslate_ = makeNbxEdit(this, 1051, 80);
    irHolder_ = makeNbxEdit(this, 1053, 80);
    const std::pair<const char*, QLineEdit*> rows[] = {{"Gamma", gamma_},
                                                       {"IR Scale", irScale_},
                                                       {"IR Translate", irTranslate_},
                                                       {"IR Holder Threshold", irHolder_}};
    int r = 0;
    for (const auto& [text, edit] : rows) {
        values->addWidget(new QLabel(text, this), r, 0);
        values->addWidget(edit, r, 1);
        ++r;
    }
    values->setColumnStretch(2, 1);
    layout->addLayout(values);
    ifRequired_ = new QCheckBox("Convert Negative to Positive (if required)", this);
    ifRequired_->setObjectName(nbxControlName(1079));
    force_ = new QCheckBox("Force Negative to Positive conversion", this);
    force_->setObjectName(nbxControlName(1080));
    layout->addWidget(ifRequired_);
    layout->addWidget(force_);

    auto* buttons = new QHBoxLayout;
    QPushButton* getMine = makeNbxButton(this, 1048, "Get My Defaults");
    QPushButton* getBuiltIn = makeNbxButton(this, 1049, "Get Default Defaults");
    QPushButton* noAction = makeNbxButton(this, 1055, "No Action");
    QPushButton* setMine = makeNbxButton(this, 1050, "Set as My Defaults");
    for (QPushButton* b : {getMine, getBuiltIn, noAction, setMine})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(getMine, &QPushButton::clicked, this, &DlgNBXDefaults::onGetMine);
    // Fills the controls only; values_ keeps the confirmed set until OK or "Set as My Defaults".
    connect(getBuiltIn, &QPushButton::clicked, this, [this] { fill(builtInNbxDefaults()); });
    connect(noAction, &QPushButton::clicked, this, [this] {
        // Only the two check box states are carried over from the controls into the set passed to
        // noActionNbxDefaults.
        NbxDefaults shown;
        shown.ifRequired = ifRequired_->isChecked();
        shown.force = force_->isChecked();
        fill(noActionNbxDefaults(shown));
    });
    connect(setMine, &QPushButton::clicked, this, &DlgNBXDefaults::onSetMine);
    addNbxOkCancel(this, layout, [this] { onOk(); });

    values_ = builtInNbxDefaults();
    // The read's result is not checked here; the set is shown whether or not the file was read.
    readNbxDefaults(file_, values_);
    fill(values_);
}

// Worked ids: column 0 gives 1040, 1042, 1043, 1044 for rows 0 to 3, column 1 gives 1041, 1045,
// 1046, 1047, and columns 2 to 7 run from 1016 to 1039, for example row 3, column 7 is 1016 + 20 +
// 3 = 1039.
int DlgNBXDefaults::tableEditId(int row, int column) {
    if (column == 0)
        return row == 0 ? 1040 : 1041 + row;
    if (column == 1)
        return row == 0 ? 1041 : 1044 + row;
    return 1016 + 4 * (column - 2) + row;
}

QWidget* DlgNBXDefaults::control(int id) const {
    return findChild<QWidget*>(nbxControlName(id));
}

void DlgNBXDefaults::buildTable(QGridLayout* grid) {
    // Titles take grid row 0 and column 0, so cell (row, column) sits at (row + 1, column + 1).
    for (int column = 0; column < 8; ++column)
        grid->addWidget(new QLabel(kColumnTitles[column], this), 0, column + 1);
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(kRowTitles[row], this), row + 1, 0);
        for (int column = 0; column < 8; ++column) {
            cells_[row][column] = makeNbxEdit(this, tableEditId(row, column), 48);
            grid->addWidget(cells_[row][column], row + 1, column + 1);
        }
    }
}

void DlgNBXDefaults::setValues(const NbxDefaults& values) {
    values_ = values;
    fill(values_);
}

void DlgNBXDefaults::showEvent(QShowEvent* event) {
    // Refilling on each show drops edits left unconfirmed when the dialog was last closed without
    // OK.
    fill(values_);
    QDialog::showEvent(event);
}

void DlgNBXDefaults::fill(const NbxDefaults& values) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column)
            cells_[row][column]->setText(QString::number(values.table[row][column]));
    // Six fixed decimals: a gamma of 2.2 shows as 2.200000.
    gamma_->setText(QString::number(double(values.gamma), 'f', 6));
    irScale_->setText(QString::number(values.irScale));
    irTranslate_->setText(QString::number(values.irTranslate));
    irHolder_->setText(QString::number(values.irHolderThreshold));
    ifRequired_->setChecked(values.ifRequired);
    force_->setChecked(values.force);
}

bool DlgNBXDefaults::take(NbxDefaults& values) {
    // Built in a local so `values` changes only when every field passes; the first bad field stops
    // with its message.
    NbxDefaults out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column) {
            auto value = nbxEditInt(cells_[row][column]);
            if (!value) {
                showNbxProblem(this, QString("The %1 shift of %2 must be a whole number")
                                         .arg(kColumnTitles[column], kRowTitles[row]));
                return false;
            }
            out.table[row][column] = *value;
        }
    auto gamma = nbxEditDouble(gamma_);
    // Tested as read and again after narrowing to the float it is stored as, so a number that
    // passes only in double precision is refused.
    if (!gamma || !nbxGammaUsable(*gamma) || !nbxGammaUsable(float(*gamma))) {
        showNbxProblem(this, "Gamma must be a number greater than 0");
        return false;
    }
    out.gamma = float(*gamma);
    // Index-aligned with `names` below.
    const std::pair<QLineEdit*, int32_t*> ints[] = {{irScale_, &out.irScale},
                                                    {irTranslate_, &out.irTranslate},
                                                    {irHolder_, &out.irHolderThreshold}};
    const char* const names[] = {"IR Scale", "IR Translate", "IR Holder Threshold"};
    for (size_t i = 0; i < 3; ++i) {
        auto value = nbxEditInt(ints[i].first);
        if (!value) {
            showNbxProblem(this, QString("%1 must be a whole number").arg(names[i]));
            return false;
        }
        *ints[i].second = *value;
    }
    out.ifRequired = ifRequired_->isChecked();
    out.force = force_->isChecked();
    values = out;
    return true;
}

void DlgNBXDefaults::onOk() {
    // On a bad field take leaves values_ as it was and the dialog stays open.
    if (take(values_))
        accept();
}

void DlgNBXDefaults::onGetMine() {
    NbxDefaults shown;
    // With a bad field (take reports it), the confirmed set is the base the file is read into.
    if (!take(shown))
        shown = values_;
    // Only a successful read reaches the controls; values_ is not changed.
    if (readNbxDefaults(file_, shown))
        fill(shown);
}

void DlgNBXDefaults::onSetMine() {
    if (!take(values_))
        return;
    // values_ is already updated here, so a failed write still leaves the new set confirmed for
    // this dialog.
    const std::string error = writeNbxDefaults(file_, values_);
    if (!error.empty())
        showError(this, QString::fromStdString(error));
}
