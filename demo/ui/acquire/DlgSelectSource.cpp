/*
 * Shows the device names with the current one made current; OK or a double-click stores the
 * current item's text in chosen_ and closes as accepted.
 */
#include "demo/ui/acquire/DlgSelectSource.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

DlgSelectSource::DlgSelectSource(const std::vector<std::string>& devices,
                                 const std::string& current, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle("Select Source");
    for (const std::string& name : devices) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
        // When current matches no name, no item is made current here; with none current at OK,
        // chosen_ stays as it was.
        if (name == current)
            list_->setCurrentItem(item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

void DlgSelectSource::accept() {
    if (QListWidgetItem* item = list_->currentItem())
        chosen_ = item->text().toStdString();
    QDialog::accept();
}
