#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;

// The staff form's 性别: a drop-down of 男 and 女 with its label above and its error line
// below, like the form's text fields, and the gender it holds (`selectedGender`).
class GenderField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GenderField)

public:
    explicit GenderField(QWidget* parent = nullptr);

    const QString& selectedGender() const { return _selectedGender; }
    // Shows the gender; empty: none chosen. A gender other than 男 and 女 (possible after an
    // import) is shown and kept as a third item.
    void setGender(const QString& gender);
    // Empty text hides the line.
    void setError(const QString& error);

signals:
    // The user chose an item; `selectedGender` holds it.
    void chosen();

private:
    QComboBox* _box;
    QLabel* _error;
    QString _selectedGender;
};
