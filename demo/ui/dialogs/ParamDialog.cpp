/*
 * Builds the frame every parameter dialog shares: a vertical body with a form, then OK and Cancel
 * right-aligned. run first calls showFields, which shows the fields and calls onInit once, then
 * hands the dialog to the runner set by setRunner, or to exec when none is set. accept reads the
 * enabled fields in order; the first one that fails shows its message and takes focus, and only
 * after all pass does onOK decide whether the dialog closes.
 */
#include "demo/ui/dialogs/ParamDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/IconButton.h"

namespace {

// One runner for the whole program, shared by every dialog; it stays empty until setRunner is
// called.
ParamDialog::Runner& runnerSlot() {
    static ParamDialog::Runner runner;
    return runner;
}

}  // namespace

ParamDialog::ParamDialog(QWidget* parent, const QString& caption, int okIcon, int cancelIcon)
    : QDialog(parent) {
    setWindowTitle(caption);
    body_ = new QVBoxLayout(this);
    form_ = new QFormLayout;
    body_->addLayout(form_);
    ok_ = new IconButton(programIcon(okIcon), "OK", this);
    ok_->setObjectName("ok");
    ok_->setDefault(true);
    cancel_ = new IconButton(programIcon(cancelIcon), "Cancel", this);
    cancel_->setObjectName("cancel");
    connect(ok_, &QPushButton::clicked, this, &ParamDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok_);
    row->addWidget(cancel_);
    body_->addStretch();
    body_->addLayout(row);
}

ParamDialog::~ParamDialog() = default;

void ParamDialog::setRunner(Runner runner) {
    runnerSlot() = std::move(runner);
}

void ParamDialog::showFields() {
    for (auto& f : fields_)
        f->show();
    // onInit runs only once, after the fields have shown their values.
    if (!initialised_) {
        initialised_ = true;
        onInit();
    }
}

bool ParamDialog::run() {
    if (!initialised_)
        showFields();
    const int result = runnerSlot() ? runnerSlot()(*this) : exec();
    return result == QDialog::Accepted;
}

void ParamDialog::accept() {
    // Lets pressOk work on a dialog that was never run.
    if (!initialised_)
        showFields();
    for (auto& f : fields_) {
        // A disabled control holds no input.
        if (!f->widget()->isEnabled())
            continue;
        // A message means the entry was rejected; an empty optional means it was read.
        if (std::optional<QString> message = f->read()) {
            showMessage(this, *message, windowTitle(), MessageIcon::Warning);
            f->widget()->setFocus();
            return;
        }
    }
    if (!onOK())
        return;
    QDialog::accept();
}

QComboBox* ParamDialog::combo(const QStringList& items, int current) {
    auto* box = new QComboBox(this);
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

QButtonGroup* ParamDialog::radios(const QString& title, const QStringList& texts, int checked,
                                  QBoxLayout* row) {
    auto* group = new QButtonGroup(this);
    auto* box = new QGroupBox(title, this);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        group->addButton(radio, i);
        layout->addWidget(radio);
        // A `checked` outside the range leaves no button checked.
        radio->setChecked(i == checked);
    }
    if (row != nullptr)
        row->addWidget(box, 0, Qt::AlignTop);
    else
        form_->addRow(box);
    return group;
}

IconButton* ParamDialog::iconButton(const QString& text, int icon) {
    return new IconButton(programIcon(icon), text, this);
}
