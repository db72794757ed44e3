/*
 * Suggests employees under a line edit while the user types and emits the whole employee when a
 * row is picked. Typed text becomes the completer's prefix, the completer filters the model, and
 * the picked index is led back to the model's list by a row number stored under its own role. The
 * model keeps the list, and setEmployees replaces it as a whole.
 */
#include "widgets/employee_completer.h"

#include "widgets/suggestion_list.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCompleter>
#include <QLineEdit>

class EmployeeCompleter::Model final : public QAbstractListModel {
public:
    Model(Shows shows, QObject* parent)
        : QAbstractListModel(parent)
        , _shows(shows)
    {
    }

    void setEmployees(const QList<Employee>& employees)
    {
        // The reset tells the completer to drop its indexes into the old list.
        beginResetModel();
        _employees = employees;
        endResetModel();
    }
    const QList<Employee>& employees() const { return _employees; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_employees.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _employees.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return _shows == Ids ? _employees.at(index.row()).id : _employees.at(index.row()).name;
        // The completer hands out indexes of its filtered list, whose row() counts matches only.
        // If employees 3 and 7 match, the second suggestion has row() 1, while this role still
        // answers 7.
        if (role == kRowRole)
            return index.row();
        return {};
    }

    static constexpr int kRowRole = Qt::UserRole + 1;

private:
    Shows _shows;
    QList<Employee> _employees;
};

EmployeeCompleter::EmployeeCompleter(QLineEdit* field, Shows shows, QObject* parent)
    : QObject(parent)
    , _model(new Model(shows, this))
    , _completer(new QCompleter(_model, this))
{
    _completer->setFilterMode(Qt::MatchContains);
    _completer->setCaseSensitivity(Qt::CaseInsensitive);
    _completer->setCompletionMode(QCompleter::PopupCompletion);
    _completer->setWidget(field);
    // The popup takes its name from the field, so the field must be named before the completer is
    // constructed.
    _completer->popup()->setObjectName(field->objectName() + QStringLiteral("Suggestions"));
    guardSuggestions(_completer);
    // Set as the field's completer the popup would write the completion into the field on
    // its own; the owner fills the fields itself from the picked row.
    connect(field, &QLineEdit::textEdited, _completer, [this](const QString& text) {
        // An empty prefix would match every employee. Because textEdited reports typing and not
        // setText, filling the field from the owner does not open the list.
        if (text.isEmpty()) {
            _completer->popup()->hide();
            return;
        }
        _completer->setCompletionPrefix(text);
        _completer->complete();
    });
    connect(_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                const int row = index.data(Model::kRowRole).toInt();
                if (row >= 0 && row < _model->employees().size())
                    emit employeePicked(_model->employees().at(row));
            });
}

void EmployeeCompleter::setEmployees(const QList<Employee>& employees)
{
    _model->setEmployees(employees);
}
