// Typed fields of the parameter dialogs. Each field owns its edit control and converts its
// text to a value when the dialog closes with OK: a text that does not parse, or a value
// outside the field's range, gets a message and keeps the dialog open.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>

class QWidget;

class DlgField {
  public:
    virtual ~DlgField() = default;
    // Reads the control into the value; on failure returns the message to show.
    virtual std::optional<QString> read() = 0;
    // Writes the value into the control.
    virtual void show() = 0;
    virtual QWidget* widget() const = 0;
};

// Whole numbers of type T (byte, int, long, unsigned long), optionally limited to min..max.
template <typename T>
class IntegerField : public DlgField {
  public:
    IntegerField(QWidget* parent, T initial) : value(initial), edit_(new QLineEdit(parent)) {
        show();
    }
    void setRange(T low, T high) {
        min_ = low;
        max_ = high;
        ranged_ = true;
    }
    std::optional<QString> read() override;
    void show() override { edit_->setText(QString::number(value)); }
    QWidget* widget() const override { return edit_; }
    QLineEdit* edit() const { return edit_; }

    T value;

  private:
    QLineEdit* edit_;
    T min_ = std::numeric_limits<T>::min();
    T max_ = std::numeric_limits<T>::max();
    bool ranged_ = false;
};

using ByteField = IntegerField<uint8_t>;
using IntField = IntegerField<int32_t>;
using LongField = IntegerField<int32_t>;
using ULongField = IntegerField<uint32_t>;

class FloatField : public DlgField {
  public:
    FloatField(QWidget* parent, float initial) : value(initial), edit_(new QLineEdit(parent)) {
        show();
    }
    void setRange(float low, float high) {
        min_ = low;
        max_ = high;
        ranged_ = true;
    }
    std::optional<QString> read() override;
    // Six significant digits, as the value was always shown.
    void show() override { edit_->setText(QString::number(double(value), 'g', 6)); }
    QWidget* widget() const override { return edit_; }
    QLineEdit* edit() const { return edit_; }

    float value;

  private:
    QLineEdit* edit_;
    float min_ = 0, max_ = 0;
    bool ranged_ = false;
};

class TextField : public DlgField {
  public:
    TextField(QWidget* parent, QString initial, int maxChars)
        : value(std::move(initial)), edit_(new QLineEdit(parent)), maxChars_(maxChars) {
        show();
    }
    std::optional<QString> read() override;
    void show() override { edit_->setText(value); }
    QWidget* widget() const override { return edit_; }

    QString value;

  private:
    QLineEdit* edit_;
    int maxChars_;
};

class CheckField : public DlgField {
  public:
    CheckField(QWidget* parent, const QString& text, bool initial)
        : value(initial), box_(new QCheckBox(text, parent)) {
        show();
    }
    std::optional<QString> read() override {
        value = box_->isChecked();
        return std::nullopt;
    }
    void show() override { box_->setChecked(value); }
    QWidget* widget() const override { return box_; }
    QCheckBox* box() const { return box_; }

    bool value;

  private:
    QCheckBox* box_;
};

// The message for an integer text that does not parse or lies outside low..high.
QString integerFieldMessage(bool isByte, bool isUnsigned, bool ranged, long long low,
                            long long high);
std::optional<long long> parseInteger(const QString& text);
