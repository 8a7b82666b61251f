#include "client_operator/directory/ui/client_operator_directory_list.h"

#include <QApplication>
#include <QCursor>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "vexo_ui/table/vexo_scroll_bar.h"

namespace vexo {

ClientOperatorDirectoryList::ClientOperatorDirectoryList(Props props, QWidget *parent) : QWidget(parent) {
    viewport_ = new QWidget(this);
    viewport_->setObjectName(QStringLiteral("client-operator-directory-list-viewport"));
    scrollBar_ = new VexoScrollBar({.orientation = Qt::Vertical}, this);
    setProps(std::move(props));
}

ClientOperatorDirectoryList::~ClientOperatorDirectoryList() {
    positions_ = {};
    detach();
}

QSize ClientOperatorDirectoryList::sizeHint() const {
    return {480, 10 * style_.rowExtent};
}

void ClientOperatorDirectoryList::setProps(Props props) {
    const bool keyChanged = props.key != props_.key;
    const bool controllerChanged = props.controller != props_.controller || !attached_;
    props_ = std::move(props);
    if (keyChanged) {
        setObjectName(props_.key);
        scrollBar_->setProps(
            {.orientation = Qt::Vertical,
             .controller = attached_,
             .key = props_.key.isEmpty() ? QString() : props_.key + QStringLiteral("-scrollbar"),
             .wheelStep = double(QApplication::wheelScrollLines() * style_.rowExtent)});
    }
    if (controllerChanged) attach();
    updateExtents();
    bind();
}

void ClientOperatorDirectoryList::attach() {
    VexoScrollController *next = props_.controller ? props_.controller : &ownController_;
    if (next == attached_) return;
    detach();
    attached_ = next;
    attached_->attach(this, [this] {
        // Taken by another view, or the controller is going away.
        positions_ = {};
        attached_ = nullptr;
        scrollBar_->setProps(
            {.orientation = Qt::Vertical, .controller = nullptr, .key = scrollBar_->props().key});
    });
    positions_ = attached_->changes().listen([this](const VexoScrollPosition &) { bind(); });
    VexoScrollBar::Props bar = scrollBar_->props();
    bar.controller = attached_;
    bar.wheelStep = QApplication::wheelScrollLines() * style_.rowExtent;
    scrollBar_->setProps(bar);
}

void ClientOperatorDirectoryList::detach() {
    if (!attached_) return;
    positions_ = {};
    attached_->detach(this);
    attached_ = nullptr;
}

double ClientOperatorDirectoryList::offset() const {
    return attached_ ? attached_->offset() : 0;
}

void ClientOperatorDirectoryList::updateExtents() {
    const int barWidth = scrollBar_->sizeHint().width();
    viewport_->setGeometry(0, 0, std::max(0, width() - barWidth), height());
    scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
    if (attached_) attached_->setExtents(this, double(props_.count) * style_.rowExtent, height());
}

void ClientOperatorDirectoryList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateExtents();
    bind();
}

void ClientOperatorDirectoryList::wheelEvent(QWheelEvent *event) {
    if (!attached_) return;
    const double notches = event->angleDelta().y() / 120.0;
    attached_->scrollBy(-notches * scrollBar_->props().wheelStep);
    event->accept();
}

void ClientOperatorDirectoryList::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    if (hoveredKey_.isEmpty()) return;
    const QString was = std::exchange(hoveredKey_, QString());
    if (QWidget *row = rowForKey(was)) {
        if (auto *entry = qobject_cast<ClientOperatorDirectoryEntryRow *>(row))
            entry->setMarks(false, entry->isMenuOpen());
        else if (auto *department = qobject_cast<ClientOperatorDepartmentEntryRow *>(row))
            department->setHovered(false);
    }
}

ClientOperatorDirectoryEntryRow *ClientOperatorDirectoryList::takeEntryRow(std::size_t &used) {
    if (used == entryRows_.size()) {
        auto *row = new ClientOperatorDirectoryEntryRow({}, viewport_);
        row->setMarksChanged([this](const QString &key, bool hovered, bool menuOpen) {
            marksChanged(key, hovered, menuOpen);
        });
        entryRows_.push_back(row);
    }
    return entryRows_[used++];
}

ClientOperatorDepartmentEntryRow *ClientOperatorDirectoryList::takeDepartmentRow(std::size_t &used) {
    if (used == departmentRows_.size()) {
        auto *row = new ClientOperatorDepartmentEntryRow({}, viewport_);
        row->setHoverChanged([this](const QString &key, bool hovered) { marksChanged(key, hovered, false); });
        departmentRows_.push_back(row);
    }
    return departmentRows_[used++];
}

void ClientOperatorDirectoryList::marksChanged(const QString &key, bool hovered, bool menuOpen) {
    if (key.isEmpty()) return;
    if (hovered)
        hoveredKey_ = key;
    else if (hoveredKey_ == key)
        hoveredKey_.clear();
    if (menuOpen)
        menuKey_ = key;
    else if (menuKey_ == key)
        menuKey_.clear();
}

void ClientOperatorDirectoryList::bind() {
    if (binding_) return;
    binding_ = true;
    const int extent = style_.rowExtent;
    const double top = offset();
    const int viewportHeight = viewport_->height();
    int first = 0;
    int last = -1;
    if (props_.count > 0 && props_.itemAt && viewportHeight > 0) {
        first = std::max(0, int(std::floor(top / extent)) - style_.poolOverscan);
        last = std::min(props_.count - 1,
                        int(std::floor((top + viewportHeight - 1) / extent)) + style_.poolOverscan);
    }
    std::size_t usedEntries = 0;
    std::size_t usedDepartments = 0;
    slots_.clear();
    const int rowWidth = viewport_->width();
    for (int index = first; index <= last; ++index) {
        ClientOperatorDirectoryListItem item = props_.itemAt(index);
        QWidget *row = nullptr;
        if (auto *entry = std::get_if<ClientOperatorDirectoryEntryRow::Props>(&item)) {
            const QString key = entry->key;
            auto *bound = takeEntryRow(usedEntries);
            bound->setProps(std::move(*entry));
            bound->setMarks(hoveredKey_ == key, menuKey_ == key);
            row = bound;
        } else {
            auto &department = std::get<ClientOperatorDepartmentEntryRow::Props>(item);
            const QString key = department.key;
            auto *bound = takeDepartmentRow(usedDepartments);
            bound->setProps(std::move(department));
            bound->setHovered(hoveredKey_ == key);
            row = bound;
        }
        row->setGeometry(0, int(std::lround(index * double(extent) - top)), rowWidth, extent);
        row->show();
        slots_.push_back({index, row});
    }
    // Rows left over are hidden; beyond the window's size they go, so that the pool never holds
    // more widgets than one window of rows.
    const std::size_t window = slots_.size();
    auto trim = [window](auto &rows, std::size_t used, std::size_t otherRows) {
        for (std::size_t i = used; i < rows.size(); ++i) rows[i]->hide();
        while (rows.size() > used && rows.size() + otherRows > window) {
            delete rows.back();
            rows.pop_back();
        }
    };
    trim(entryRows_, usedEntries, departmentRows_.size());
    trim(departmentRows_, usedDepartments, entryRows_.size());
    // Qt sends no enter event when a scroll or a change moves another entry under a resting
    // pointer: the entry under it is hovered, as a new hit test would find.
    if (underMouse()) {
        const QPoint pointer = viewport_->mapFromGlobal(QCursor::pos());
        for (const Slot &slot : slots_) {
            if (!slot.row->geometry().contains(pointer)) continue;
            if (slot.row->objectName() != hoveredKey_) {
                hoveredKey_ = slot.row->objectName();
                for (const Slot &other : slots_) {
                    const bool hovered = other.row->objectName() == hoveredKey_;
                    if (auto *entry = qobject_cast<ClientOperatorDirectoryEntryRow *>(other.row))
                        entry->setMarks(hovered, entry->isMenuOpen());
                    else if (auto *department = qobject_cast<ClientOperatorDepartmentEntryRow *>(other.row))
                        department->setHovered(hovered);
                }
            }
            break;
        }
    }
    binding_ = false;
}

std::vector<QWidget *> ClientOperatorDirectoryList::boundRows() const {
    std::vector<QWidget *> rows;
    rows.reserve(slots_.size());
    for (const Slot &slot : slots_) rows.push_back(slot.row);
    return rows;
}

QWidget *ClientOperatorDirectoryList::rowForKey(const QString &key) const {
    for (const Slot &slot : slots_)
        if (slot.row->objectName() == key) return slot.row;
    return nullptr;
}

}  // namespace vexo
