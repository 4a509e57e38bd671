#pragma once

#include <QPropertyAnimation>
#include <QRect>

#include <ostream>
#include <vector>

class QWidget;

// The slide mix-in of every dialog and panel that the panel manager lays
// out: one geometry animation, the display state the manager reads, the
// layout flags and the animation mode. A slide takes 250 ms; a move the
// mode does not animate still runs 1 ms straight to its end, so that the
// end of every move is signalled by the animation's finished() alike.
// Rectangles have inclusive edges (width = x2 - x1 + 1).
class WZAnimatedQt
{
public:
    enum E_State { E_StateNone, E_StateClosing, E_StateHidden, E_StateHiding, E_StateOpen, E_StateOpening };
    enum E_Mode { E_ModeNone, E_ModeOpen, E_ModeClose, E_ModeBoth };
    enum E_Direction { E_Down, E_Up, E_Right, E_Left };

    static const int C_SlideMsec = 250;

    WZAnimatedQt();
    virtual ~WZAnimatedQt();
    WZAnimatedQt(const WZAnimatedQt&) = delete;
    WZAnimatedQt& operator=(const WZAnimatedQt&) = delete;
    // State none, not closing, no replace, no auto-close; a mode pushed
    // with push_mode is taken (and popped) by the next panel built.
    void set_defaults(bool withBase = true);

    virtual void dump(std::ostream& os, int indent) const;
    // The panel's widget; the moving operations need it.
    virtual QWidget* get_widget() { return nullptr; }
    // Shows the widget and marks the panel open.
    virtual int open_complete();
    virtual int update_display();
    // Whether the window's menus stay enabled while this panel is on top.
    virtual bool enable_menus() const { return false; }

    static void push_mode(E_Mode mode);

    // Open when the widget is visible, else none (the manager's root panels).
    int initialise();

    bool get_fullscreen() const { return m_fullscreen; }
    void set_fullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    bool get_replace() const { return m_replace; }
    void set_replace(bool replace) { m_replace = replace; }
    bool get_autoclose() const { return m_autoClose; }
    void set_autoclose(bool autoClose) { m_autoClose = autoClose; }
    E_Mode get_animate() const { return m_mode; }
    void set_animate(E_Mode mode) { m_mode = mode; }
    bool is_closing() const { return m_closing; }
    void set_closing(bool closing) { m_closing = closing; }
    E_State get_state() const { return m_state; }
    // The animation whose finished() ends every move.
    QPropertyAnimation& animation() { return m_animation; }

    // Animated (250 ms from `from`) when the mode covers an opening or a
    // closing move as `closing` says; otherwise the widget jumps to `to`
    // and a 1 ms animation from `to` to `to` runs.
    int start_animation(const QRect& from, const QRect& to, bool closing);
    // Enters `rect` from the edge it moves away from; state opening.
    int slide_open(const QRect& rect, E_Direction direction);
    int slide_to(const QRect& rect);
    // Out of sight from the current geometry; state hiding.
    int slide_hide(E_Direction direction);
    // Out for good at a fixed size; state closing.
    int slide_close(E_Direction direction);
    int open_inplace(const QRect& rect);
    int hide_inplace();
    int hide_complete();

private:
    QPropertyAnimation m_animation;
    bool m_closing;
    E_State m_state;
    bool m_fullscreen;
    bool m_replace;
    bool m_autoClose;
    E_Mode m_mode;

    static std::vector<E_Mode>& mode_stack();
};

std::ostream& operator<<(std::ostream& os, const WZAnimatedQt& animated);
