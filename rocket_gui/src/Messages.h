#pragma once

#include <cstdint>
#include <string>

namespace multiviewer
{

// Ids of the messages on the program's message bus.
enum MessageType : int32_t
{
    Key = 10000,
    TextInput = 10001,
    MouseButton = 10002,
    MouseMove = 10003,
    PenButton = 10004,
    PenMove = 10005,
    PenProximity = 10006,
    DrawableSize = 20000,
    WindowFocus = 20001,
};

// Every message record starts with this header (records derive from it); size is the size of the
// whole record. Subscribers cast the header to the record its id names.
struct MessageHeader
{
    int32_t size = 0;
    int32_t id = 0;
};

// Key (keycode and modifiers are SDL's, unchanged) and TextInput (text only).
struct KeyMessage : MessageHeader
{
    int32_t keycode = 0;
    uint8_t down = 0;
    std::string text;
    int32_t modifiers = 0;
};

// MouseButton and MouseMove. state holds x, y, wheel total y, wheel total x; delta holds dx, dy,
// wheel step y, wheel step x.
struct MouseMessage : MessageHeader
{
    int32_t button = -1;
    int32_t mouseId = 0;
    uint8_t pressed = 0;
    int32_t state[4] = {};
    int32_t delta[4] = {};
};

// PenButton and PenMove; x and y are the position in the window's client area divided by its
// width and height.
struct PenMessage : MessageHeader
{
    int32_t pointerIndex = 0;
    uint8_t down = 0;
    float pressure = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

struct PenProximityMessage : MessageHeader
{
    uint8_t entered = 0;
};

struct DrawableSizeMessage : MessageHeader
{
    int32_t width = 0;
    int32_t height = 0;
};

struct WindowFocusMessage : MessageHeader
{
    uint8_t focused = 0;
};

// Builders of the records on the caller's stack.
KeyMessage MakeKeyMessage(int32_t keycode, int32_t modifiers, bool down);
KeyMessage MakeTextInputMessage(const std::string& text);
MouseMessage MakeMouseButtonMessage(int32_t button, bool pressed, const int32_t (&state)[4], int32_t mouseId);
MouseMessage MakeMouseMoveMessage(const int32_t (&delta)[4], const int32_t (&state)[4], int32_t mouseId);
PenMessage MakePenButtonMessage(bool down, float x, float y, float pressure, int32_t pointerIndex);
PenMessage MakePenMoveMessage(float x, float y, float pressure, int32_t pointerIndex);
PenProximityMessage MakePenProximityMessage(bool entered);
DrawableSizeMessage MakeDrawableSizeMessage(int32_t width, int32_t height);
WindowFocusMessage MakeWindowFocusMessage(bool focused);

}  // namespace multiviewer
