// Message maps: static tables that route window messages and commands to a class's On... handlers.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

class CCmdTarget;

// One row of a message map. For WM_COMMAND, code and id select the notification and the control.
struct MessageMapEntry {
    UINT message;
    UINT code;
    UINT id;
    LRESULT (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

// A class's own rows (ended by a row without handler) and the way to its base class's map.
struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

// The root of everything that owns a message map: windows and the application object.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the first matching handler of this class or its bases; false when none matches.
    bool DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const MessageMap* GetThisMessageMap();     \
    const MessageMap* GetMessageMap() const override;

// Each row is a captureless lambda, so handlers keep their natural signatures and may be protected.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass = theClass;                                                   \
        using TheBaseClass = baseClass;                                               \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                 \
            { 0, 0, 0, nullptr }                                                          \
        };                                                                                \
        static const MessageMap map = { &TheBaseClass::GetThisMessageMap, entries };     \
        return &map;                                                                      \
    }

#define PELMORIN_MAP_TARGET(t) static_cast<ThisClass*>(t)

#define ON_COMMAND(id, memberFxn)                                                       \
    { WM_COMMAND, 0, static_cast<UINT>(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
          (PELMORIN_MAP_TARGET(t)->*(memberFxn))();                                      \
          return 0;                                                                      \
      } },

#define ON_BN_CLICKED(id, memberFxn)                                                              \
    { WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
          (PELMORIN_MAP_TARGET(t)->*(memberFxn))();                                                \
          return 0;                                                                                \
      } },

#define ON_WM_SYSCOMMAND()                                                              \
    { WM_SYSCOMMAND, 0, 0, [](CCmdTarget* t, WPARAM wParam, LPARAM lParam) -> LRESULT { \
          PELMORIN_MAP_TARGET(t)->OnSysCommand(static_cast<UINT>(wParam), lParam);      \
          return 0;                                                                     \
      } },

#define ON_WM_PAINT()                                                  \
    { WM_PAINT, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {   \
          PELMORIN_MAP_TARGET(t)->OnPaint();                           \
          return 0;                                                    \
      } },

#define ON_WM_QUERYDRAGICON()                                                                \
    { WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                 \
          return reinterpret_cast<LRESULT>(PELMORIN_MAP_TARGET(t)->OnQueryDragIcon());       \
      } },
