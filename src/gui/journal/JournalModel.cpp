/*
 * Adapts a one-based journal of text rows to Qt's zero-based table interface. A change reported by
 * the journal runs follow(), which brings the row count the views know into step, marks all cells
 * changed and then emits journalChanged. Reads go straight to the journal and edits are written to
 * it, so no cell text is kept here.
 */
#include "gui/journal/JournalModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace kestrelon::gui {

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_rowCount = m_journal.rowCount();
    m_journal.setChangeListener([this] { follow(); });
}

JournalModel::~JournalModel()
{
    m_journal.setChangeListener({});
}

void JournalModel::follow()
{
    const int rows = m_journal.rowCount();
    if (rows > m_rowCount) {
        // Qt expects rowCount() to give the old count at the begin call and the new one at the end
        // call, so m_rowCount moves in between. Growing from 3 rows to 5 inserts 3 to 4; shrinking
        // from 5 to 2 removes 2 to 4.
        beginInsertRows({}, m_rowCount, rows - 1);
        m_rowCount = rows;
        endInsertRows();
    } else if (rows < m_rowCount) {
        beginRemoveRows({}, rows, m_rowCount - 1);
        m_rowCount = rows;
        endRemoveRows();
    }
    Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, core::kJournalColumns - 1));
    Q_EMIT journalChanged();
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : core::kJournalColumns;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    // The bound is the journal's own count, not m_rowCount: during a removal the journal is
    // already shorter than the views believe.
    if (!index.isValid() || index.row() >= m_journal.rowCount())
        return {};
    const int number = index.row() + 1;
    const bool best = number == m_journal.bestRow();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(m_journal.row(number)[static_cast<std::size_t>(index.column())]);
    case Qt::FontRole:
        if (best) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole: return best ? QVariant(QBrush(Qt::red)) : QVariant();
    default: return {};
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < core::kJournalColumns) {
        if (role == Qt::DisplayRole) {
            const std::string_view header = core::kJournalHeaders[static_cast<std::size_t>(section)];
            return QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()));
        }
        return {};
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags JournalModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool JournalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_journal.rowCount())
        return false;
    // No dataChanged here: the views hear of the edit through the change listener and follow().
    m_journal.setCell(index.row() + 1, index.column(), value.toString().toStdString());
    return true;
}

} // namespace kestrelon::gui
