#pragma once
// The swap file's client: moves tile bytes to and from the swap file on the calling thread.
#include <cstdint>

#include "host/file_ref.h"

class TileDiskClient {
public:
    int forkRefNum = -1;  // the client's read-write descriptor of the swap file
    FSRef swapFileRef;
    uint64_t fileSize = 0;

    bool connectToServer();
    bool startServer() { return true; }
    bool sendTile(const unsigned int* data, uint64_t offset);
    bool getTile(unsigned int* data, uint64_t offset);
    bool resizeFile(uint64_t bytes);
    void killTile(uint64_t) {}
    void terminate();
};

class TileServerController {
public:
    static TileServerController* pInstance;
    static TileDiskClient* pClient;

    static TileServerController* getInstance();
    static void finalize();

    bool establishConnection();
    bool disconnect();
    bool sendTile(unsigned int* data, unsigned long long offset);
    bool getTile(unsigned int* data, unsigned long long offset);
    bool resizeFile(unsigned long long bytes);
    void killTile(unsigned long long offset);
};
