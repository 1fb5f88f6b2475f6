/*
 * Builds the bus records. MakeRecord sets the size and id, each builder fills the fields its
 * message carries, and every other field keeps the default from its struct. The records are
 * returned by value to the caller, which publishes them.
 */
#include "Messages.h"

#include <algorithm>

namespace multiviewer
{

namespace
{

template <class Record>
Record MakeRecord(MessageType id)
{
    Record record;
    // Holds the size of the whole derived record, for example sizeof(KeyMessage) including its
    // std::string, not the size of the header.
    record.size = static_cast<int32_t>(sizeof(Record));
    record.id = id;
    return record;
}

}  // namespace

KeyMessage MakeKeyMessage(int32_t keycode, int32_t modifiers, bool down)
{
    auto message = MakeRecord<KeyMessage>(Key);
    message.keycode = keycode;
    message.modifiers = modifiers;
    // The bool is stored as 0 or 1 in a byte field.
    message.down = down ? 1 : 0;
    return message;
}

KeyMessage MakeTextInputMessage(const std::string& text)
{
    // A TextInput record leaves keycode, down and modifiers at 0.
    auto message = MakeRecord<KeyMessage>(TextInput);
    message.text = text;
    return message;
}

MouseMessage MakeMouseButtonMessage(int32_t button, bool pressed, const int32_t (&state)[4], int32_t mouseId)
{
    auto message = MakeRecord<MouseMessage>(MouseButton);
    message.button = button;
    message.pressed = pressed ? 1 : 0;
    message.mouseId = mouseId;
    std::copy(std::begin(state), std::end(state), message.state);
    return message;
}

MouseMessage MakeMouseMoveMessage(const int32_t (&delta)[4], const int32_t (&state)[4], int32_t mouseId)
{
    // A move keeps button at its default of -1 and pressed at 0, which tells it apart from a
    // button record.
    auto message = MakeRecord<MouseMessage>(MouseMove);
    message.mouseId = mouseId;
    std::copy(std::begin(state), std::end(state), message.state);
    std::copy(std::begin(delta), std::end(delta), message.delta);
    return message;
}

PenMessage MakePenButtonMessage(bool down, float x, float y, float pressure, int32_t pointerIndex)
{
    auto message = MakeRecord<PenMessage>(PenButton);
    message.down = down ? 1 : 0;
    message.x = x;
    message.y = y;
    message.pressure = pressure;
    message.pointerIndex = pointerIndex;
    return message;
}

PenMessage MakePenMoveMessage(float x, float y, float pressure, int32_t pointerIndex)
{
    // Reuses the button builder with down false and then swaps only the id. Size stays
    // sizeof(PenMessage), which is the same record type.
    auto message = MakePenButtonMessage(false, x, y, pressure, pointerIndex);
    message.id = PenMove;
    return message;
}

PenProximityMessage MakePenProximityMessage(bool entered)
{
    auto message = MakeRecord<PenProximityMessage>(PenProximity);
    message.entered = entered ? 1 : 0;
    return message;
}

DrawableSizeMessage MakeDrawableSizeMessage(int32_t width, int32_t height)
{
    auto message = MakeRecord<DrawableSizeMessage>(DrawableSize);
    message.width = width;
    message.height = height;
    return message;
}

WindowFocusMessage MakeWindowFocusMessage(bool focused)
{
    auto message = MakeRecord<WindowFocusMessage>(WindowFocus);
    message.focused = focused ? 1 : 0;
    return message;
}

}  // namespace multiviewer
