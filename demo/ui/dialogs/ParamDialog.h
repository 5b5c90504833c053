// The frame of every parameter dialog: caption, a form of controls, OK and Cancel as icon
// buttons. OK reads the typed fields in order; a bad entry gets its message and keeps the
// dialog open, else the dialog's own check (onOK) decides.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "demo/ui/dialogs/DlgFields.h"

class IconButton;
class QBoxLayout;
class QFormLayout;
class QVBoxLayout;
class QWidget;

class ParamDialog : public QDialog {
    Q_OBJECT
  public:
    ParamDialog(QWidget* parent, const QString& caption, int okIcon = 155, int cancelIcon = 154);
    ~ParamDialog() override;

    // Runs the dialog modally through the program's dialog runner; true on OK.
    bool run();
    // What run() does: exec() unless a test replaced it.
    using Runner = std::function<int(ParamDialog&)>;
    static void setRunner(Runner runner);
    // Presses OK: reads and checks the fields and closes on success. Tests call it.
    void pressOk() { accept(); }
    // Writes every field's value into its control (after the caller's presets).
    void showFields();

    void accept() override;

  protected:
    // Called after the fields were read; false keeps the dialog open.
    virtual bool onOK() { return true; }
    // Called before the dialog shows.
    virtual void onInit() {}

    template <typename F, typename... Args>
    F* field(Args&&... args) {
        auto owned = std::make_unique<F>(this, std::forward<Args>(args)...);
        F* raw = owned.get();
        fields_.push_back(std::move(owned));
        return raw;
    }
    QFormLayout* form() const { return form_; }
    QVBoxLayout* body() const { return body_; }
    // A combo box with the items, starting at `current`.
    QComboBox* combo(const QStringList& items, int current);
    // A radio group of the texts, the first at id 0; `checked` is checked. Its box goes
    // into `row` when given, else into the form.
    QButtonGroup* radios(const QString& title, const QStringList& texts, int checked,
                         QBoxLayout* row = nullptr);
    IconButton* okButton() const { return ok_; }
    IconButton* iconButton(const QString& text, int icon = 156);

  private:
    std::vector<std::unique_ptr<DlgField>> fields_;
    QVBoxLayout* body_;
    QFormLayout* form_;
    IconButton* ok_;
    IconButton* cancel_;
    bool initialised_ = false;
};
