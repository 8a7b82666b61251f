#pragma once

// The call area while the operator post-processes the call session that has just ended: a header
// with the processing badge, "Обработка" and a button that copies the session's report to the
// clipboard; the report as selectable text; and the countdown of the post-processing time on a
// button that ends post-processing early. The owner hands it each new call-area state.
//
//     auto *view = new ClientOperatorPostProcessingView(area, [this] { workflow.finishPostProcessing(); });
//     view->setState(newerArea);

#include <QString>
#include <QWidget>
#include <functional>

#include "client_operator/status/client_operator_call_workflow.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QPlainTextEdit;

namespace vexo {

class VexoButton;
class VexoIconButton;

// Whole minutes in at least two digits (never split into hours), then two-digit seconds; a
// negative time reads as zero and anything above 5999:59 as 5999:59.
QString formatPostProcessingRemaining(Duration remaining);

// The button that ends post-processing, labelled with the time left.
class ProcessingButton : public QWidget {
    Q_OBJECT
public:
    static inline const QString timerKey = QStringLiteral("client-operator-post-processing-timer");
    static inline const QString finishKey = QStringLiteral("client-operator-post-processing-finish");

    ProcessingButton(Duration remaining, std::function<void()> onFinish, QWidget *parent = nullptr);
    void setRemaining(Duration remaining);
    QString labelText() const;
    VexoButton *button() const { return button_; }

protected:
    bool event(QEvent *event) override;

private:
    void restyle();

    VexoButton *button_;
    QLabel *label_;
    VexoThemeCache theme_{this};
};

class ClientOperatorPostProcessingView : public QWidget {
    Q_OBJECT
public:
    static inline const QString viewKey = QStringLiteral("client-operator-post-processing");
    static inline const QString copyKey = QStringLiteral("client-operator-post-processing-copy");
    static inline const QString reportKey = QStringLiteral("client-operator-post-processing-report");

    ClientOperatorPostProcessingView(ClientOperatorCallAreaState state, std::function<void()> onFinish,
                                     QWidget *parent = nullptr);

    const ClientOperatorCallAreaState &state() const { return state_; }
    void setState(ClientOperatorCallAreaState state);
    ProcessingButton *processingButton() const { return processing_; }

protected:
    bool event(QEvent *event) override;

private:
    void apply();
    void restyle();
    QString plainText() const;

    ClientOperatorCallAreaState state_;
    QWidget *badge_;
    QLabel *title_;
    VexoIconButton *copy_;
    QPlainTextEdit *report_;
    ProcessingButton *processing_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
