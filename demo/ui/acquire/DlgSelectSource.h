// "Select Source": the SANE devices, the current one selected; OK takes the selected one.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

class DlgSelectSource : public QDialog {
    Q_OBJECT
  public:
    DlgSelectSource(const std::vector<std::string>& devices, const std::string& current,
                    QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The device chosen with OK ("" before that).
    const std::string& chosen() const { return chosen_; }
    void accept() override;

  private:
    QListWidget* list_;
    std::string chosen_;
};
