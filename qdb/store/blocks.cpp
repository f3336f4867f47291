/* Blocks of a database file: the one-block buffers of tables, block allocation from the free
 * list or the end of the file, and giving a chain back. All of it goes through the image store
 * (qdb_db_read/qdb_db_write), so none of it reaches the file before a commit.
 *
 * Every link read from the file is checked before it is followed: on a block boundary, inside
 * the file, and (for chains) no more links than the file has blocks. */
#include <cstring>

#include "qdb/store/store_internal.h"

bool qdb_valid_block(QdbDatabase *db, long position)
{
    return position > 0 && position % QDB_BLOCK_SIZE == 0 && position + QDB_BLOCK_SIZE <= qdb_db_size(db);
}

extern "C" {

int qdb_flush_block(QdbBlockBuffer *buffer)
{
    if (!buffer || !buffer->dirty)
        return 0;
    // The block at 64 is the rest of block 0: never write over the header.
    long from = buffer->position == 64 ? 64 : buffer->position;
    long n = buffer->position == 64 ? 960 : QDB_BLOCK_SIZE;
    if (qdb_db_write(buffer->db, from, buffer->data, n) != 0)
        return -1;
    buffer->dirty = 0;
    return 0;
}

int qdb_read_block(QdbDatabase *db, long position, QdbBlockBuffer *buffer)
{
    if (buffer->db == db && buffer->position == position)
        return 0;
    if (qdb_flush_block(buffer) != 0)
        return -1;
    if (position != 64 && !qdb_valid_block(db, position))
        return qdb_set_error(QDB_EBADFILE);
    std::memset(buffer->data, 0, sizeof buffer->data);
    long n = position == 64 ? 960 : QDB_BLOCK_SIZE;
    buffer->position = -QDB_BLOCK_SIZE;
    if (qdb_db_read(db, position, buffer->data, n) != 0)
        return -1;
    buffer->db = db;
    buffer->position = position;
    buffer->dirty = 0;
    return 0;
}

int qdb_claim_block(QdbDatabase *db, long position, QdbBlockBuffer *buffer)
{
    if (qdb_flush_block(buffer) != 0)
        return -1;
    std::memset(buffer->data, 0, sizeof buffer->data);
    buffer->db = db;
    buffer->position = position;
    buffer->dirty = 1;
    return 0;
}

long qdb_alloc_block(QdbDatabase *db)
{
    unsigned char field[4];
    if (qdb_db_read(db, 12, field, 4) != 0)
        return -1;
    long head = qdb_decode_int32(field);
    long position;
    if (head != 0) {
        if (!qdb_valid_block(db, head))
            return qdb_set_error(QDB_EBADFILE);
        if (qdb_db_read(db, head, field, 4) != 0)
            return -1;
        long next = qdb_decode_int32(field);
        if (next != 0 && (!qdb_valid_block(db, next) || next == head))
            return qdb_set_error(QDB_EBADFILE);
        if (qdb_db_write(db, 12, field, 4) != 0)
            return -1;
        position = head;
    } else {
        position = qdb_db_size(db);
        position += (QDB_BLOCK_SIZE - position % QDB_BLOCK_SIZE) % QDB_BLOCK_SIZE;
        if (position > 0x7FFFFFFFL - QDB_BLOCK_SIZE)
            return qdb_set_error(QDB_EOPEN);
    }
    static const unsigned char zeros[QDB_BLOCK_SIZE] = {};
    if (qdb_db_write(db, position, zeros, QDB_BLOCK_SIZE) != 0)
        return -1;
    if (qdb_journal_alloc(db, position) != 0)
        return -1;
    return position;
}

int qdb_free_chain(QdbDatabase *db, long first_block)
{
    if (first_block == 0)
        return 0;
    long link = 12;
    long limit = qdb_db_size(db) / QDB_BLOCK_SIZE + 1;
    unsigned char field[4];
    for (;;) {
        if (qdb_db_read(db, link, field, 4) != 0)
            return -1;
        long next = qdb_decode_int32(field);
        if (next == 0)
            break;
        if (!qdb_valid_block(db, next) || --limit < 0)
            return qdb_set_error(QDB_EBADFILE);
        link = next;
    }
    if (qdb_journal_free_link(db, link, first_block) != 0)
        return -1;
    qdb_put_int32(field, first_block);
    return qdb_db_write(db, link, field, 4);
}

} // extern "C"
