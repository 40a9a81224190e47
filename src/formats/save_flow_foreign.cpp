#include "save_flow_foreign.h"

#include "document/items.h"
#include "formats/foreign_contract.h"
#include "formats/native_host.h"

short write_foreign_type(canvas* doc, short type, short saveMask, bool complete, bool warn, const std::string& finalName,
                         bool uncompressedOption) {
    const ForeignWriter writer = foreign_writer(type);
    if (!writer) return -1;
    ForeignWriteFlags flags;
    flags.save_alpha = saveMask != 0;
    flags.resources = complete;
    flags.interactive = type == kFileCodeGIF || type == kFileCodeJPEG ? complete && warn : warn;
    flags.save_mask = static_cast<uint16_t>(saveMask);
    flags.file_name = finalName;
    if (type == kFileCodePhotoShop) native_host::set_save_uncompressed(doc, uncompressedOption);
    return writer(doc, flags);
}

bool document_can_save_alpha(canvas* doc) { return targa_can_save_alpha(doc); }
