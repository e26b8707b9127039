// MD5 message digests (RFC 1321).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace CP {

class MD5 {
public:
    using size_type = std::uint32_t;

    MD5();                             // initialised, not finalized
    explicit MD5(const std::string& text);  // fed with the text's bytes and finalized

    void init();
    void update(const unsigned char* input, size_type length);
    void update(const char* input, size_type length);
    MD5& finalize();
    // The 16 digest bytes as 32 lower-case hexadecimal digits; empty until finalize() ran.
    std::string hexdigest() const;

private:
    static constexpr int blocksize = 64;

    void transform(const std::uint8_t block[blocksize]);
    static void decode(std::uint32_t output[], const std::uint8_t input[], size_type length);
    static void encode(std::uint8_t output[], const std::uint32_t input[], size_type length);

    bool finalized = false;
    std::uint8_t buffer[blocksize] = {};
    std::uint32_t count[2] = {0, 0};  // message length in bits, low word first
    std::uint32_t state[4] = {};
    std::uint8_t digest[16] = {};
};

std::ostream& operator<<(std::ostream& out, const MD5& md5);

}  // namespace CP

std::string md5(const std::string& text);
