#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Small line icons drawn with QPainter, so the program needs no icon theme or image files.
namespace icons {

enum class Kind {
    CheckCircle,
    Error,
    Person,
    PersonAdd,
    PersonOff,
    Group,
    Lock,
    Eye,
    EyeOff,
    Shield,
    Help,
    Pencil,
    Delete,
    EditNote,
    Search,
    Settings,
    Back,
    AdminPanel,
    Logout,
    Upload,
    Download,
    Sweep,
    Storage,
    Calendar,
    Work,
    Weekend,
    Schedule,
    Child,
    Add,
    Save,
    Key,
    Building,
    Briefcase,
    Flag,
    DropDown,
};

QPixmap pixmap(Kind kind, const QColor& colour, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Kind kind, const QColor& colour, int size = 24);

} // namespace icons
