#pragma once

// CallingSessionTimer: the middle of the calling toolbar. Without a session it shows nothing;
// during one it reads "elapsed/total hold" in monospace digits, each in the duration format, over a
// thin line that fills in five minutes. It follows the view's clock, which ticks once a second, and
// takes no pointer input.
//
//     auto *timer = new CallingSessionTimer({.timing = state.timing, .clock = &clockNow_});

#include <QWidget>

#include "platform/async/stream.h"
#include "vexo_calling_integration/controller/vexo_calling_timing_snapshot.h"
#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

class QLabel;

namespace vexo {

class CallingSessionProgress : public QWidget {
    Q_OBJECT
public:
    explicit CallingSessionProgress(QWidget *parent = nullptr);
    double fraction() const { return fraction_; }
    void setFraction(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VexoSessionTimerStyle style_;
    VexoThemeCache theme_{this};
    double fraction_ = 0;
};

class CallingSessionTimer : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallingTimingSnapshot timing = {};
        const VexoValueNotifier<DateTime> *clock = nullptr;  // must outlive the timer
    };

    explicit CallingSessionTimer(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void bindClock();
    void refresh();
    void applyTheme();

    Props props_;
    VexoSessionTimerStyle style_;
    VexoThemeCache theme_{this};
    QWidget *content_;
    QLabel *elapsed_;
    QLabel *slash_;
    QLabel *hold_;
    CallingSessionProgress *progress_;
    async::StreamSubscription clockSubscription_;
};

}  // namespace vexo
