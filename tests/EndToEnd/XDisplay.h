#pragma once

// The X display the session runs on, read over the X protocol as any other X client reads it:
// its whole screen, and the properties set on a window. On Wayland the compositor is nested on
// this display, so its screen shows the compositor's output beside what other X clients draw
// (the notification daemon's bubbles).

#include <QByteArray>
#include <QImage>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

class XDisplay {
public:
    XDisplay()
        : m_connection(xcb_connect(nullptr, &m_screenNumber))
    {}
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    [[nodiscard]] bool isOpen() const { return xcb_connection_has_error(m_connection) == 0; }

    // The whole screen as it is drawn now; null when it cannot be read.
    [[nodiscard]] QImage grabScreen() const
    {
        const xcb_screen_t *screen = this->screen();
        if (!screen)
            return {};
        const int width = screen->width_in_pixels;
        const int height = screen->height_in_pixels;
        const auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0,
                                          0, width, height, ~0U);
        const Reply<xcb_get_image_reply_t> reply(
            xcb_get_image_reply(m_connection, cookie, nullptr));
        // Depth 24 or 32 is stored as 32 bits a pixel, blue first: Qt's RGB32 layout.
        if (!reply || (reply->depth != 24 && reply->depth != 32) ||
            xcb_get_image_data_length(reply.get()) != width * height * 4)
            return {};
        QImage image(width, height, QImage::Format_RGB32);
        std::memcpy(image.bits(), xcb_get_image_data(reply.get()), image.sizeInBytes());
        return image;
    }

    // The value of the window's property `name`, empty when it has none.
    [[nodiscard]] QByteArray property(xcb_window_t window, const char *name) const
    {
        const auto atomCookie = xcb_intern_atom(m_connection, 1, std::strlen(name), name);
        const Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_connection, atomCookie, nullptr));
        if (!atom || atom->atom == XCB_ATOM_NONE)
            return {};
        const auto cookie = xcb_get_property(m_connection, 0, window, atom->atom,
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get())};
    }

private:
    struct FreeReply {
        void operator()(void *reply) const { std::free(reply); }
    };
    template<typename T> using Reply = std::unique_ptr<T, FreeReply>;

    [[nodiscard]] const xcb_screen_t *screen() const
    {
        if (!isOpen())
            return nullptr;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screenNumber && it.rem > 0; ++i)
            xcb_screen_next(&it);
        return it.rem > 0 ? it.data : nullptr;
    }

    int m_screenNumber = 0;
    xcb_connection_t *m_connection;
};
