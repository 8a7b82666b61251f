#pragma once

// VexoRefreshBar: when a page was last refreshed, and the button that refreshes it, on a 32 px row
// after an optional leading control. The time shows as local HH:MM:SS, written from the fields of
// DateTime::toLocal(); its tooltip and accessible name are the long form, "Обновлено dd.MM.yyyy в
// HH:MM:SS" (or "Не обновлялось"), and each change of it is announced to assistive technology with
// a name-changed event. While refreshing, the button shows a ring and cannot be pressed.
//
//     auto *bar = new VexoRefreshBar({.lastRefreshedAt = snapshot.fetchedAt,
//                                     .onRefresh = [this] { refresh(); },
//                                     .refreshTooltip = "Обновить задачи"});

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_ui/controls/vexo_frame_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QHBoxLayout;

namespace vexo {

class VexoIconButton;

class VexoRefreshBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<DateTime> lastRefreshedAt = {};
        std::function<void()> onRefresh = {};
        bool refreshing = false;
        QWidget *leading = nullptr;  // the bar takes it as a child
        QString refreshTooltip = {};
    };

    explicit VexoRefreshBar(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // "HH:MM:SS" in local time, or "Не обновлялось".
    static QString timeText(const std::optional<DateTime> &at);
    // "Обновлено dd.MM.yyyy в HH:MM:SS" in local time, or "Не обновлялось".
    static QString longText(const std::optional<DateTime> &at);

    QWidget *timestamp() const;
    // The long form, the time label's tooltip and accessible name.
    QString announcedText() const;
    VexoIconButton *button() const { return button_; }

private:
    class TimeLabel;
    void applyProps(const Props *previous);

    Props props_;
    VexoRefreshBarStyle style_;
    QHBoxLayout *row_;
    TimeLabel *label_;
    VexoIconButton *button_;
};

}  // namespace vexo
