/*
 * Shows employee statistics as a grid of rounded cards, in which a card with too many lines
 * scrolls by itself. Setting statistics resets the model, the reset makes the view work out
 * columns, card size and its own fixed height, and the delegate paints from the model's roles.
 * Painting and wheel scrolling both measure a card through layOut(), so the scroll range matches
 * what is drawn. The scroll offset is kept in the model: the wheel handler clamps it and stores it
 * there, and the change signal brings the repaint.
 */
#include "widgets/data_query/query_statistics_view.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace data_query;

namespace {

constexpr int kPadding = 12;
constexpr int kBlockGap = 6;
constexpr int kBlockPadding = 6;
constexpr int kScrollMarkWidth = 4;

QFont nameFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

QFont lineFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// Where each line and each light block sits inside a card of the given width, from y = 0.
struct CardLayout {
    std::vector<QRect> lines;
    std::vector<std::pair<int, QRect>> blocks; // block number, area
    int height = 0;
};

// Walks down the lines with y as the next free pixel, closing a block and opening the next
// whenever the block number changes; 0 means no block. With a name height of 20, a line height of
// 17 and blocks {0, 1, 1}, the name sits at 12, the block starts at 42, its lines at 48 and 65,
// the block is 46 high and the card 100.
CardLayout layOut(const QStringList& lines, const QList<int>& blocks, int width, const QFont& font)
{
    CardLayout layout;
    const int nameHeight = QFontMetrics(nameFont(font)).height();
    const int lineHeight = QFontMetrics(lineFont(font)).height() + 2;
    int y = kPadding;
    int previousBlock = 0;
    int blockTop = 0;
    const int inner = width - 2 * kPadding;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        // value() gives 0 past the end of the list, so a line without a block number is laid out
        // as a plain line.
        const int block = blocks.value(at);
        if (block != previousBlock) {
            // The closed block's area ends one padding below its last line. The same padding is
            // then added to y, so that the next line or block starts below the area.
            if (previousBlock > 0)
                layout.blocks.push_back(
                    {previousBlock, QRect(kPadding, blockTop, inner, y - blockTop + kBlockPadding)});
            if (previousBlock > 0)
                y += kBlockPadding;
            if (block > 0) {
                y += kBlockGap;
                blockTop = y;
                y += kBlockPadding;
            }
            previousBlock = block;
        }
        const int height = at == 0 ? nameHeight : lineHeight;
        const int indent = block > 0 ? kBlockPadding : 0;
        layout.lines.push_back(QRect(kPadding + indent, y, inner - 2 * indent, height));
        y += height + (at == 0 ? 4 : 0);
    }
    // A block that runs to the last line meets no change of number in the loop and is closed here.
    if (previousBlock > 0) {
        layout.blocks.push_back(
            {previousBlock, QRect(kPadding, blockTop, inner, y - blockTop + kBlockPadding)});
        y += kBlockPadding;
    }
    layout.height = y + kPadding;
    return layout;
}

} // namespace

// ---- The model ----

StatisticsCardsModel::StatisticsCardsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void StatisticsCardsModel::setStatistics(QList<EmployeeStatistics> statistics)
{
    beginResetModel();
    _statistics = std::move(statistics);
    // Both vectors run parallel to _statistics, so they are resized inside the same reset. Cached
    // lines and scroll offsets of the former rows are dropped with it.
    _lines.assign(size_t(_statistics.size()), std::nullopt);
    _scroll.assign(_lines.size(), 0);
    endResetModel();
}

// Stores the offset as given: the upper limit depends on the card's height, which the model does
// not know, so the caller clamps it. An unchanged offset emits nothing and costs no repaint.
void StatisticsCardsModel::setScroll(int row, int pixels)
{
    if (row < 0 || size_t(row) >= _scroll.size() || _scroll[size_t(row)] == pixels)
        return;
    _scroll[size_t(row)] = pixels;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {ScrollRole});
}

// Fills the row's slot on first use, which is why _lines is mutable. The row is not checked here,
// data() does that before calling. The reference holds until the next setStatistics().
const QList<CardLine>& StatisticsCardsModel::lines(size_t row) const
{
    if (!_lines[row])
        _lines[row] = cardLines(_statistics.at(qsizetype(row)));
    return *_lines[row];
}

int StatisticsCardsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_statistics.size());
}

QVariant StatisticsCardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const size_t row = size_t(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return _statistics.at(index.row()).name;
    case LinesRole: {
        QStringList texts;
        for (const CardLine& line : lines(row))
            texts.append(line.text);
        return texts;
    }
    case BlocksRole: {
        QList<int> blocks;
        for (const CardLine& line : lines(row))
            blocks.append(line.block);
        return QVariant::fromValue(blocks);
    }
    case AnnualLeftRole:
        return _statistics.at(index.row()).hasAnnualLeft();
    case ScrollRole:
        return _scroll[row];
    default:
        return {};
    }
}

Qt::ItemFlags StatisticsCardsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- The delegate ----

int StatisticsCardDelegate::contentHeight(const QModelIndex& index, const QFont& font)
{
    // Heights do not depend on the width: long lines are cut, not wrapped.
    return layOut(index.data(StatisticsCardsModel::LinesRole).toStringList(),
                  index.data(StatisticsCardsModel::BlocksRole).value<QList<int>>(), 180, font)
        .height;
}

void StatisticsCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QRect card = option.rect;
    // The option supplies the position, the view the size. wheelEvent() takes the overflow from
    // the same cardSize(), so painting and scrolling agree on how much of a card is hidden.
    if (const auto* view = qobject_cast<const StatisticsCardsView*>(option.widget))
        card.setSize(view->cardSize());
    const QStringList lines = index.data(StatisticsCardsModel::LinesRole).toStringList();
    const QList<int> blocks = index.data(StatisticsCardsModel::BlocksRole).value<QList<int>>();
    const int scroll = index.data(StatisticsCardsModel::ScrollRole).toInt();
    const CardLayout layout = layOut(lines, blocks, card.width(), option.font);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRgb colour =
        index.data(StatisticsCardsModel::AnnualLeftRole).toBool() ? theme::primary : theme::error;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(card), 12, 12);
    painter->fillPath(outline, QColor::fromRgba(colour));
    // The clip is set before the translation, so it stays on the card while the lines move under
    // it with the scroll offset.
    painter->setClipPath(outline);
    painter->translate(card.left(), card.top() - scroll);

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 38));
    for (const auto& [block, area] : layout.blocks)
        painter->drawRoundedRect(area, 8, 8);

    painter->setPen(Qt::white);
    const QFont heading = nameFont(option.font);
    const QFont body = lineFont(option.font);
    // Only whole lines show: one that the card's edge, or its scrolled-off top, would cut in
    // half is left out, so that a half line never passes for the last one.
    const int overflow = layout.height - card.height();
    // An overfull card keeps a small margin free at its bottom. With a card of 180 and lines of
    // 200, the limit is 174 at scroll 0 and 194 at the full scroll of 20, still below the last
    // line, which ends at least 12 above 200.
    const int shownBottom = scroll + card.height() - (overflow > 0 ? kBlockPadding : 0);
    for (size_t at = 0; at < layout.lines.size(); ++at) {
        const QRect& area = layout.lines[at];
        if (area.top() < scroll || area.bottom() > shownBottom)
            continue;
        const QFont& font = at == 0 ? heading : body;
        painter->setFont(font);
        // Long lines are shortened to the width of their own area, narrower inside a block, with
        // the font they are drawn in.
        const QString text =
            QFontMetrics(font).elidedText(lines.at(qsizetype(at)), Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (overflow > 0) {
        // A card with more lines than it shows says so: a thin bar at its right edge, as long
        // as the shown part of its lines and where that part lies.
        painter->translate(-card.left(), scroll - card.top());
        const int track = card.height() - 2 * kPadding;
        // For a card of 180 and a content height of 240 the track is 156 and the handle 156 * 180
        // / 240 = 117. The 39 left over are spread across the overflow of 60: scroll 30 puts the
        // handle 19 below the track's start, scroll 60 at its very end. The minimum of 16 keeps
        // the handle visible on very long cards.
        const int handle = std::max(16, track * card.height() / layout.height);
        const int top = card.top() + kPadding + (track - handle) * scroll / overflow;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 150));
        painter->drawRoundedRect(QRect(card.right() - kScrollMarkWidth - 3, top, kScrollMarkWidth, handle), 2,
                                 2);
    }
    painter->restore();
}

// The fixed size serves when the delegate is used outside a StatisticsCardsView.
QSize StatisticsCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (const auto* view = qobject_cast<const StatisticsCardsView*>(option.widget))
        return view->cardSize();
    return {180, 180};
}

// ---- The view ----

StatisticsCardsView::StatisticsCardsView(QWidget* parent)
    : QListView(parent)
    , _cards(new StatisticsCardsModel(this))
    , _cardSize(180, 180)
{
    setObjectName(QStringLiteral("statisticsCardsView"));
    setModel(_cards);
    setItemDelegate(new StatisticsCardDelegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    // The view does not lay itself out again on a resize; _fitGrid() does so once it has set the
    // new grid size.
    setResizeMode(QListView::Fixed);
    setLayoutMode(QListView::SinglePass);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Scroll bars are not needed, as _fitGrid() makes the view as high as its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    // The negative margin widens the viewport by one gap beyond the view, which _fitGrid()
    // subtracts again.
    setViewportMargins(0, 0, -kSpacing, 0);
    // Connected after setModel(), so QListView's own handling of the reset runs first and the grid
    // is fitted to the new rows.
    connect(_cards, &QAbstractItemModel::modelReset, this, [this] { _fitGrid(); });
}

void StatisticsCardsView::_fitGrid()
{
    // The viewport reaches one gap past the view's right edge, so that every cell, the last
    // one included, is a card and the gap after it.
    const int width = std::max(1, viewport()->width() - kSpacing);
    const int columns = cardColumns(width);
    // Three columns in a width of 632 give cells of 648 / 3 = 216 and cards of 200, and 3 * 200 +
    // 2 * 16 fills the 632 exactly. Otherwise the division's remainder stays free at the right.
    const int cell = (width + kSpacing) / columns;
    const int cardWidth = std::max(1, cell - kSpacing);
    const int cardHeight = int(std::lround(cardWidth / cardAspectRatio(columns)));
    _cardSize = QSize(cardWidth, cardHeight);
    setGridSize(QSize(cell, cardHeight + kSpacing));
    // Rounds up, so 7 cards in 3 columns take 3 rows. The height leaves out the gap below the last
    // row, and without cards it is 0 rather than negative.
    const int rows = (_cards->rowCount() + columns - 1) / columns;
    const int height = rows == 0 ? 0 : rows * (cardHeight + kSpacing) - kSpacing;
    setFixedHeight(height + 2 * frameWidth());
    doItemsLayout();
    emit gridFitted();
}

void StatisticsCardsView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // _fitGrid() changes the height itself. Reacting to the width alone keeps that change from
    // starting another fit.
    if (event->size().width() != event->oldSize().width())
        _fitGrid();
}

void StatisticsCardsView::wheelEvent(QWheelEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
        const int overflow = StatisticsCardDelegate::contentHeight(at, font()) - _cardSize.height();
        if (overflow > 0) {
            const int current = at.data(StatisticsCardsModel::ScrollRole).toInt();
            // A usual wheel notch of 120 moves the card by 30 pixels. Turning the wheel down gives
            // a negative delta, hence the sign change.
            const int step = -event->angleDelta().y() / 4;
            const int next = std::clamp(current + step, 0, overflow);
            // At either end the page takes the wheel again.
            if (next != current) {
                _cards->setScroll(at.row(), next);
                event->accept();
                return;
            }
        }
    }
    // An ignored wheel event goes on to the parent widget, which lets the page scroll.
    event->ignore();
}

void StatisticsCardsView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    ++_paints;
}
