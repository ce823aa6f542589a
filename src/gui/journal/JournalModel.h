#pragma once
// The statistics journal as a table model: 15 text columns with the journal's headers, one row per
// journal row, the best row in bold red. The model owns the core journal, which is the workbench's
// drop sink; whoever changes the journal (the statistics drop, an optimisation, the window's
// commands), the model follows it through the journal's change listener: rows added or removed are
// reported at the end of the table, and every cell as changed, so views stay consistent.
//
// Cells are editable (the grid lets the user correct a cell); an edit goes to the journal.

#include "core/results/StatisticsJournal.h"

#include <QAbstractTableModel>

namespace kestrelon::gui {

class JournalModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalModel(QObject* parent = nullptr);
    ~JournalModel() override;

    core::StatisticsJournal& journal() { return m_journal; }
    const core::StatisticsJournal& journal() const { return m_journal; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The journal changed (after the model has followed): status text, best row and selection may differ.
    void journalChanged();

private:
    void follow();

    core::StatisticsJournal m_journal;
    int m_rowCount = 1; // the rows the views know
};

} // namespace kestrelon::gui
