#include "panel.h"

#include "messages.h"

namespace zelka {

OutStream& operator<<(OutStream& o, const BootClass& Boot) {
    o << PanelHeading << BootDesc[Boot.BootType]
      << PanelBootName << Boot.BootName << PanelBootDir << Boot.BootDir << endl;
    return o;
}

}  // namespace zelka
