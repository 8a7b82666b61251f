#pragma once

// How the kit's controls are written. Nothing to include for code; this is the contract that every
// control of controls/, table/, filters/ and history/ keeps, so that screens and tests can rely on it.
//
// Properties. Each control has a `Props` struct with the fields its caller decides (texts, flags,
// callbacks, sizes) and `setProps(Props)`. setProps() compares with the current props first: equal
// props do nothing; a change that moves geometry calls updateGeometry() and relayouts, any other one
// only repaints. The control itself keeps only interaction state (hovered, pressed, focused, the
// drag in progress) and the state its own description names (an open flyout, a text being edited).
//
// Tokens. Paint code reads colours, sizes and motion from the theme (VexoTheme::of through a
// VexoThemeCache) and from the control's `*Style` struct (`VexoButtonStyle`, ...), which starts from the
// theme's numbers and is overridden with designated initializers. Colours that depend on interaction
// are chosen at draw time in the order disabled, pressed, hovered, rest. No colour or font-size literal
// outside the theme and the `*_style.h` files (scripts/check-ui-tokens.py fails on one).
//
// Keys. A control's key is its objectName, set from its props; anything that has a key is a widget of
// its own, so that tests and automation find it with findChild<QWidget *>("vexo-...").
//
// Callbacks. An owner's callback fired from a Qt event handler (a press, a key, a timer) runs through
// invokeCallback() (vexo_callback.h): an exception goes to Scheduler::reportUncaughtError and never
// through Qt's event dispatch. A callback may delete the control; after it returns, touch no member
// unless a QPointer to this says the control is still alive.
//
// Time. Animations and "after the frame" steps run on the current async::Scheduler, never on QTimer,
// so that widget tests drive them on virtual time.
