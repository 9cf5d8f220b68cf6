#pragma once
// Workspace files are text: a carriage return directly before a line feed belongs to the line
// end and never reaches a reader, so files written on Windows read the same as on Linux.

#include <fstream>
#include <istream>
#include <streambuf>

// A read-only file stream that folds each "\r\n" into "\n". Like std::ifstream, a file that
// cannot be opened leaves the stream failed, so it delivers no character.
class text_input_file : public std::istream {
public:
    text_input_file();
    explicit text_input_file(const char* path);
    ~text_input_file() override;

    void open(const char* path);
    bool is_open() const { return buffer_.is_open(); }
    void close();

private:
    class folding_buffer : public std::streambuf {
    public:
        bool open(const char* path);
        bool is_open() const { return file_.is_open(); }
        void close();

    protected:
        int_type underflow() override;
        // A request of a chunk or more is read straight into the caller's memory and folded
        // there: the graph lists are read a megabyte at a time, and a read and a copy every 8 KB
        // held up every worker waiting for the next block.
        std::streamsize xsgetn(char* s, std::streamsize n) override;

    private:
        // Folds the text in [data, data + size) in place; its size after.
        std::size_t fold(char* data, std::size_t size);

        static constexpr std::size_t capacity = 8192;
        std::filebuf file_;
        char data_[capacity];
    };

    folding_buffer buffer_;
};

// Reads up to and including c. Throws "Unexpected end of file '<file_name>'" (built in
// failure_text) when no further character can be read, and "Computing stopped".
void skip_past(char c, std::istream& in, const char* file_name);
