// Lookup through a chain of message maps, most derived class first.
#include "CmdTarget.h"

// Finds a message's handler by walking from the object's own map, chosen by the virtual
// GetMessageMap, through its bases. The chain ends at the map below, which has no base and no
// handlers.
const MessageMap* CCmdTarget::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = { { 0, 0, 0, nullptr } };
    static const MessageMap map = { nullptr, entries };
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

bool CCmdTarget::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != message)
                continue;
            // WM_COMMAND packs the notification code in the high word and the id in the low word.
            if (message == WM_COMMAND && (entry->code != HIWORD(wParam) || entry->id != LOWORD(wParam)))
                continue;
            result = entry->handler(this, wParam, lParam);
            return true;
        }
    }
    return false;
}
