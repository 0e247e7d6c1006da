// Bytes from a phone as the server reads them: split into lines in uneven reads, each line decoded; what
// decodes must encode and decode back to the same message, and the framer's rest stays bounded.
#include "FuzzCheck.h"

#include "remote/RemoteProtocol.h"

#include <string_view>

using namespace fv::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineFramer framer;
    // The first byte picks the read size, so lines are cut at every place.
    const std::size_t step = size ? 1 + data[0] % 61 : 1;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        for (const std::string& line : framer.append(bytes.substr(at, step))) {
            fvfuzz::require(!line.empty() && line.find('\n') == std::string::npos, "one non-empty line");
            const auto client = decodeClient(line);
            if (client) {
                const auto again = encodeJSON(*client.message);
                // A decoded double is finite, so every decoded message encodes.
                fvfuzz::require(again.has_value(), "a decoded message encodes");
                const auto back = decodeClient(*again);
                fvfuzz::require(back && *back.message == *client.message,
                                "a message survives the round trip");
            } else {
                fvfuzz::require(!client.error.empty(), "a refused line says why");
            }
            const auto server = decodeServer(line);
            if (server) {
                const auto again = encodeJSON(*server.message);
                fvfuzz::require(again.has_value(), "a decoded server message encodes");
                const auto back = decodeServer(*again);
                fvfuzz::require(back.message.has_value(), "a server message decodes again");
            }
        }
        fvfuzz::require(framer.buffer().size() <= LineFramer::kMaxBuffer, "the rest stays bounded");
    }
    return 0;
}
