#include "platform/linux/LinuxNetworkSystem.h"

#include <sys/socket.h>
#include <unistd.h>

void LinuxNetworkSystem::closeSocket(NetworkSocket& socket) {
    if (socket.handle >= 0) {
        // A UDP socket is not connected, so this may answer ENOTCONN; the
        // close below is what matters.
        ::shutdown(socket.handle, SHUT_WR);
        ::close(socket.handle);
    }
    socket.handle = -1;
    socket.isOpen = false;
}
