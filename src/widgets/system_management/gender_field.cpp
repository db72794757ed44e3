/*
 * Keeps the gender in a string of its own beside the combo box. setGender() writes the string and
 * then makes the box show it; a user's pick goes the other way, from the box to the string and
 * then out as chosen().
 */
#include "widgets/system_management/gender_field.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

GenderField::GenderField(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("性别 *"));
    label->setProperty("role", QStringLiteral("fieldLabel"));
    layout->addWidget(label);
    _box = new QComboBox;
    _box->setObjectName(QStringLiteral("genderBox"));
    _box->addItems({QStringLiteral("男"), QStringLiteral("女")});
    _box->setPlaceholderText(QStringLiteral("请选择性别"));
    _box->setCurrentIndex(-1);
    layout->addWidget(_box);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("genderError"));
    _error->setProperty("role", QStringLiteral("fieldError"));
    _error->hide();
    layout->addWidget(_error);
    layout->addStretch(1);
    // `activated` comes only from the user's own choice, so the setCurrentIndex() calls in
    // setGender() never emit chosen().
    connect(_box, &QComboBox::activated, this, [this](int index) {
        _selectedGender = _box->itemText(index);
        emit chosen();
    });
}

void GenderField::setGender(const QString& gender)
{
    _selectedGender = gender;
    // Drops the extra item of an earlier call, so a new one always lands at index 2.
    while (_box->count() > 2)
        _box->removeItem(2);
    if (gender.isEmpty()) {
        _box->setCurrentIndex(-1);
        return;
    }
    int index = _box->findText(gender, Qt::MatchExactly);
    if (index < 0) {
        _box->addItem(gender);
        index = 2;
    }
    _box->setCurrentIndex(index);
}

void GenderField::setError(const QString& error)
{
    if (error.isEmpty()) {
        _error->hide();
        return;
    }
    _error->setText(error);
    _error->show();
}
