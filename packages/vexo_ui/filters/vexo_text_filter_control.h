#pragma once

// TextFilterControl: the control of a text field of the filter panel: a 34 px single-line input in a
// FilterFieldFrame captioned with the field's label, limited to the field's maximum length, with no
// placeholder. Every edit of the user reaches onChanged with the whole text. The owner's text wins
// when it differs from what is shown (the caret then goes to the end, and nothing is reported);
// an equal text leaves the caret and selection alone, so they survive the owner's updates.
//
//     auto *phone = new TextFilterControl({.field = schema.phoneField(), .text = draft.phone,
//                                          .onChanged = [this](const QString &text) { setPhone(text); }});

#include <QWidget>
#include <functional>

#include "vexo_client_contracts/filters/client_filter_field.h"
#include "vexo_ui/controls/vexo_text_controller.h"

namespace vexo {

class FilterFieldFrame;
class VexoTextInput;

class TextFilterControl : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientTextFilterField field;
        QString text = {};
        std::function<void(const QString &)> onChanged = {};
    };

    explicit TextFilterControl(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoTextInput *input() const { return input_; }
    VexoTextController &controller() { return controller_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();

    Props props_;
    VexoTextController controller_;
    VexoTextInput *input_ = nullptr;
    FilterFieldFrame *frame_ = nullptr;
};

}  // namespace vexo
