#include "app/locale_doors.h"

#include "app/app_defaults.h"
#include "host/door_ledger.h"
#include "platform/string_table.h"
#include "platform/utility_strings.h"

void install_locale_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_locale_doors");
    // Only the lookup changes; the brand names keep the tables' own (null entries keep them).
    Vimbo::Tessary::Utility::String::TableServices services{};
    services.getLocalizedResource = &Vimbo::Tessary::getLocalizedResource;
    Vimbo::Tessary::Utility::String::SetTableServices(&services);
    // The system version that definition files' operating-system tags are checked against.
    GetMacOSVersion();
}
