// The settings window's lists as models with a row count, drawn on demand: no item per tile or template.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

#include "Game_Map.h"

// Entry N is tile N of the open map's pack, shown as its picture without text.
class TTileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void SetTileCount(int32_t count);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int32_t count_ = 0;
};

// Draws an entry's picture at the top left of its 64-pixel row over the entry's brush.
class TTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Entries "0" to "8191", each shown as its template's name, or its number when the name is empty.
class TTemplateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // Rebuilds the list over these templates (none when null or empty).
    void SetTemplates(const std::vector<TBlockGeometryTemplate>* templates);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The names changed: repaint.
    void NamesChanged();

private:
    const std::vector<TBlockGeometryTemplate>* templates_ = nullptr;
    int32_t count_ = 0;
};
