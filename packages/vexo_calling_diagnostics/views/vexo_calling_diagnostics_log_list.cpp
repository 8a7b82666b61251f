#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_log_list.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/async/scheduler.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_texts.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

const VexoColorScheme &colors(const QWidget *widget) {
    return VexoTheme::of(widget).colorScheme();
}

QColor severityColor(CallingDiagnosticSeverity severity, const VexoColorScheme &scheme) {
    switch (severity) {
        case CallingDiagnosticSeverity::trace:
            return scheme.info;
        case CallingDiagnosticSeverity::info:
            return scheme.success;
        case CallingDiagnosticSeverity::warning:
            return scheme.warning;
        case CallingDiagnosticSeverity::error:
            return scheme.danger;
    }
    return scheme.info;
}

// One log record: the severity stripe, short time, category, the one-line message and a chevron.
// It is a checkable button whose checked state is the expanded one.
class LogRow : public QAbstractButton {
public:
    explicit LogRow(const CallingDiagnostic &record) : record_(record) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        QString line = record.message;
        if (record.error) line += QStringLiteral(" ") + *record.error;
        line_ = line.simplified();
        setText(line_);
        setAccessibleName(line_);
    }
    QSize sizeHint() const override { return {200, fontMetrics().height() + 12}; }
    const CallingDiagnostic &record() const { return record_; }

    void setExpanded(bool expanded) {
        if (expanded == isChecked()) return;
        setChecked(expanded);
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            changed.expanded = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoColorScheme &scheme = colors(this);
        painter.fillRect(QRect(0, 2, 3, height() - 4), severityColor(record_.severity, scheme));
        const QFontMetrics metrics = fontMetrics();
        int x = 10;
        const QString time = shortDiagnosticTime(record_.occurredAt);
        painter.setPen(scheme.textMuted);
        painter.drawText(QRect(x, 0, width(), height()), Qt::AlignVCenter, time);
        x += metrics.horizontalAdvance(time) + 8;
        const QString category = wireName(record_.category);
        painter.setPen(scheme.textSecondary);
        painter.drawText(QRect(x, 0, width(), height()), Qt::AlignVCenter, category);
        x += metrics.horizontalAdvance(category) + 8;
        const int chevron = 20;
        painter.setPen(scheme.textPrimary);
        painter.drawText(QRect(x, 0, width() - x - chevron, height()), Qt::AlignVCenter,
                         metrics.elidedText(line_, Qt::ElideRight, std::max(0, width() - x - chevron)));
        VexoIcon::paint(painter, QRectF(width() - chevron + 4, (height() - 12) / 2.0, 12, 12),
                        isChecked() ? VexoIcon::chevronUp : VexoIcon::chevronDown, 12, scheme.textMuted);
    }

private:
    CallingDiagnostic record_;
    QString line_;
};

// What assistive technology reads of a row: a button that can be expanded, and whether it is.
class LogRowAccessible : public QAccessibleWidget {
public:
    explicit LogRowAccessible(LogRow *row) : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = static_cast<const QAbstractButton *>(widget())->isChecked();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return widget()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override {
        if (action == pressAction()) static_cast<QAbstractButton *>(widget())->click();
    }
};

QAccessibleInterface *logRowAccessible(const QString &, QObject *object) {
    auto *row = dynamic_cast<LogRow *>(object);
    return row ? new LogRowAccessible(row) : nullptr;
}

}  // namespace

// A row and, while it is open or closing, its detail frame below it, whose height follows the
// expansion from nothing to what its text needs.
class VexoCallingDiagnosticsLogList::Entry : public QWidget {
public:
    explicit Entry(const CallingDiagnostic &record)
        : expansion_(async::Scheduler::current(), expansionDuration, VexoCurve::easeOut, [this] { tick(); }) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(2);
        row_ = new LogRow(record);
        column_->addWidget(row_);
    }

    const CallingDiagnostic &record() const { return row_->record(); }
    QAbstractButton *row() const { return row_; }

    void setExpanded(bool expanded) {
        if (expanded == expanded_) return;
        expanded_ = expanded;
        row_->setExpanded(expanded);
        if (expanded && details_ == nullptr) addDetails();
        if (!window()->isVisible()) {
            // Nobody sees it move: it is where it is going at once.
            expansion_.stop();
            at_ = expanded ? 1.0 : 0.0;
            settle();
            return;
        }
        from_ = at_;
        expansion_.start();
        tick();
    }

private:
    void addDetails() {
        details_ = new QFrame;
        details_->setObjectName(QStringLiteral("diagnostics-log-details"));
        details_->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(details_);
        auto *text = new QLabel(detailText(record()));
        text->setObjectName(QStringLiteral("diagnostics-log-details-text"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        details_->setMaximumHeight(0);
        at_ = 0;
        column_->addWidget(details_);
    }

    int naturalHeight() const {
        const int width = std::max(details_->width(), this->width());
        return details_->hasHeightForWidth() ? details_->heightForWidth(width)
                                             : details_->sizeHint().height();
    }

    void tick() {
        if (details_ == nullptr) return;
        const double goal = expanded_ ? 1.0 : 0.0;
        const bool ended = expansion_.progress() >= 1.0;
        at_ = ended ? goal : from_ + (goal - from_) * expansion_.value();
        if (ended) {
            settle();
            return;
        }
        details_->setMaximumHeight(qRound(naturalHeight() * at_));
    }

    void settle() {
        if (details_ == nullptr) return;
        if (expanded_) {
            details_->setMaximumHeight(QWIDGETSIZE_MAX);
            return;
        }
        // Closed, the frame goes: an open row's text is the only one to be found.
        delete details_;
        details_ = nullptr;
    }

    QBoxLayout *column_ = nullptr;
    LogRow *row_ = nullptr;
    QFrame *details_ = nullptr;
    VexoAnimation expansion_;
    bool expanded_ = false;
    double from_ = 0;  // the fraction open when the run started
    double at_ = 0;    // the fraction open now
};

VexoCallingDiagnosticsLogList::VexoCallingDiagnosticsLogList(QWidget *parent) : QScrollArea(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(logRowAccessible);
        return true;
    }();
    static_cast<void>(accessible);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(8, 4, 8, 4);
    rows_->setSpacing(2);
    rows_->addStretch();  // the rows sit at the bottom while they are fewer than the height
    setWidget(content);
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { distanceFromBottom_ = bar->maximum() - value; });
    // Emitted before the bar bounds its value to the new range: the place is set from the bottom.
    connect(bar, &QScrollBar::rangeChanged, this,
            [this, bar](int, int maximum) { bar->setValue(maximum - distanceFromBottom_); });
}

VexoCallingDiagnosticsLogList::~VexoCallingDiagnosticsLogList() = default;

void VexoCallingDiagnosticsLogList::setRecords(const std::vector<CallingDiagnostic> &records) {
    // A publication drops records from the front and adds them at the back: the rows kept are the
    // longest run of the old ones that the new list starts with.
    const std::size_t count = entries_.size();
    std::size_t dropped = 0;
    for (; dropped < count; ++dropped) {
        const std::size_t overlap = count - dropped;
        if (overlap > records.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < overlap; ++i)
            same = entries_[dropped + i]->record() == records[i];
        if (same) break;
    }
    for (std::size_t i = 0; i < dropped; ++i) {
        if (entries_[i] == expanded_) expanded_ = nullptr;
        delete entries_[i];
    }
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(dropped));
    const std::size_t kept = entries_.size();
    for (std::size_t i = kept; i < records.size(); ++i) {
        auto *entry = new Entry(records[i]);
        // The row's press names its entry, not an index: indices move as the oldest rows go.
        QObject::connect(entry->row(), &QAbstractButton::clicked, this, [this, entry] { toggle(entry); });
        rows_->addWidget(entry);
        entries_.push_back(entry);
    }
    if (dropped > 0 || entries_.size() > kept) renumber();
}

std::optional<int> VexoCallingDiagnosticsLogList::expandedIndex() const {
    const auto found = std::find(entries_.begin(), entries_.end(), expanded_);
    if (expanded_ == nullptr || found == entries_.end()) return std::nullopt;
    return static_cast<int>(found - entries_.begin());
}

void VexoCallingDiagnosticsLogList::toggle(Entry *entry) {
    if (expanded_ == entry) {
        entry->setExpanded(false);
        expanded_ = nullptr;
        return;
    }
    if (expanded_) expanded_->setExpanded(false);
    expanded_ = entry;
    entry->setExpanded(true);
}

void VexoCallingDiagnosticsLogList::renumber() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i]->row()->setObjectName(QStringLiteral("diagnostics-log-row-") + QString::number(i));
}

}  // namespace vexo
