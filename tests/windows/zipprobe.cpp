// Writes the archive named by its argument with two entries, one deflated and one
// stored, through libzip and zlib linked statically: the archiver's libraries as the
// Windows build has them. Exit code 0 when the archive was written.
#include <stdio.h>
#include <string.h>

#include <zip.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return 1;
    static const char text[] = "the same line, again and again and again and again\r\n";
    static const char stored[] = "stored";
    zip_source_t* a = zip_source_buffer(archive, text, strlen(text), 0);
    zip_source_t* b = zip_source_buffer(archive, stored, strlen(stored), 0);
    zip_int64_t first = zip_file_add(archive, "DIR/TEXT.TXT", a, ZIP_FL_ENC_CP437);
    zip_int64_t second = zip_file_add(archive, "STORED.BIN", b, ZIP_FL_ENC_CP437);
    if (first < 0 || second < 0 || zip_set_file_compression(archive, first, ZIP_CM_DEFLATE, 9) != 0
        || zip_set_file_compression(archive, second, ZIP_CM_STORE, 0) != 0)
        return 1;
    return zip_close(archive) == 0 ? 0 : 1;
}
