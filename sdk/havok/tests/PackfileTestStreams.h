// Streams for the packfile tests: one that cannot seek, and a real pipe.
#pragma once

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <streambuf>
#include <string>
#include <thread>

// Serves bytes a few at a time and refuses every seek, like a pipe.
class ForwardOnlyBuf : public std::streambuf {
public:
    explicit ForwardOnlyBuf(std::string bytes) : m_bytes(std::move(bytes)) {}

protected:
    int_type underflow() override
    {
        if (m_at >= m_bytes.size())
            return traits_type::eof();
        const size_t n = std::min<size_t>(7, m_bytes.size() - m_at);
        std::memcpy(m_chunk, m_bytes.data() + m_at, n);
        m_at += n;
        setg(m_chunk, m_chunk, m_chunk + n);
        return traits_type::to_int_type(m_chunk[0]);
    }
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override
    {
        ++seeks;
        return pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type, std::ios_base::openmode) override
    {
        ++seeks;
        return pos_type(off_type(-1));
    }

public:
    int seeks = 0;

private:
    std::string m_bytes;
    size_t m_at = 0;
    char m_chunk[7];
};

// Hands the reader a stream over a real pipe that another thread fills a few bytes at a time.
inline void readThroughPipe(const std::string& bytes, const std::function<void(std::istream&)>& read)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::thread writer([&] {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + at, std::min<size_t>(13, bytes.size() - at));
            if (n <= 0)
                break;
            at += size_t(n);
        }
        ::close(fds[1]);
    });
    {
        __gnu_cxx::stdio_filebuf<char> buf(fds[0], std::ios::in);
        std::istream in(&buf);
        read(in);
    }
    writer.join();
}
