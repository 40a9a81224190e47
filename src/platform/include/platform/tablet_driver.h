#pragma once
// Requests to the tablet vendor's driver, addressed as events to the driver's
// application signature. Without a driver every request fails with the
// no-such-process status and changes nothing; the tablet layer carries on.
#include <cstdint>
#include <vector>

#include "host/apple_event.h"

namespace Vimbo::Tessary::Utility::KV {

constexpr uint32_t kTabletDriverSignature = 0x5761434D;  // 'WaCM'
constexpr int kProcNotFound = -600;

// One step of an object specifier, from the outermost container inwards.
struct TAEObjectStep {
    uint32_t desiredClass;  // 'Drvr', 'Tblt', 'Tcap', 'Tran', 'Butn', 'CTxt', 'prop', ...
    uint32_t form;          // 'indx', 'ID  ' or 'prop'
    uint32_t key;           // index, unique id or attribute code
};

struct TTabletDriverRequest {
    uint32_t eventClass = 0;
    uint32_t eventID = 0;
    std::vector<TAEObjectStep> directObject;  // empty: none
    std::vector<TAEObjectStep> insertHere;    // 'insh'
    uint32_t objectClass = 0;                 // 'kocl'
    uint32_t returnType = 0;                  // 'rtyp'
    uint32_t dataType = 0;                    // type of `data` ('enum' for a resend)
    std::vector<unsigned char> data;
    int timeoutTicks = 15;
};

struct TTabletDriverReply {
    std::vector<unsigned char> directObject;
};

// Carries one request to the driver; returns the send status. Installed by the
// desktop front end where a driver exists; null restores "no driver".
using TabletDriverTransport = int (*)(TTabletDriverRequest const& request, TTabletDriverReply& reply);
void SetTabletDriverTransport(TabletDriverTransport transport);

struct TAEObject {
    uint32_t objectClass = 0;
    uint32_t tabletIndex = 0;
    uint32_t tcapIndex = 0;
    uint32_t tranIndex = 0;
    uint32_t elementIndex = 0;
};

// The driver's address: a descriptor of type 'sign' holding 'WaCM' (first character
// first); 0, or -50 for a null descriptor.
int GetTabletDriverTarget(AEDesc* target);
int ResendLastTabletEventofType(uint32_t eventType);
int CreateWacomContextForTablet(uint32_t tabletIndex, uint32_t* contextID);
int DestoryWacomContext(uint32_t contextID);
int SetData_ofSize_ofType_ofContext_ForAttribute(void const* data, uint32_t size, uint32_t dataType,
                                                 uint32_t contextID, uint32_t attribute);
int GetData_ofSize_ofType_ofContext_ForAttribute(void* buffer, uint32_t size, uint32_t dataType,
                                                 uint32_t contextID, uint32_t attribute);
int GetData_ofSize_ofType_ofTabletObject_ForAttribute(void* buffer, uint32_t size, uint32_t dataType,
                                                      TAEObject const* object, uint32_t attribute);
int CountTabletObjects(TAEObject const* object, uint32_t* count);
int GetNumberOfTabletsAttached(uint32_t& count);

// The specifier chains the requests use, exposed for their tests.
std::vector<TAEObjectStep> TabletObjectChain(TAEObject const& object, uint32_t attribute);
std::vector<TAEObjectStep> TabletCountContainer(TAEObject const& object);

}  // namespace Vimbo::Tessary::Utility::KV
