/*
 * Builds a ZIP archive from parts queued in archive order while worker threads compress the data.
 * The calling thread queues each part as a Pending, hands data pieces to the workers as shared
 * Jobs, and does all the writing and bookkeeping itself. drain() writes from the front of the
 * queue, so a piece that is done early waits for those before it. The mutex guards the job queue,
 * the stop flag and the jobs' done flags. Each file needs begin_file, then add_data up to a last
 * piece, before the next entry or finish() follows.
 */
#include "library/zip_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "core/checksum.h"
#include "core/fileio.h"
#include "core/text.h"

namespace orvel {

namespace {

constexpr size_t WINDOW = 32 * 1024;  // what a Deflate match can reach back
constexpr uint32_t SIG_LOCAL = 0x04034b50, SIG_CENTRAL = 0x02014b50, SIG_END = 0x06054b50,
                   SIG_END64 = 0x06064b50, SIG_LOCATOR64 = 0x07064b50;
// Set just for names with bytes beyond ASCII; a plain ASCII name reads the same without it.
constexpr uint16_t UTF8_NAME = 1 << 11;
// The high byte 3 marks the host as Unix, so that readers take the upper half of the external
// attributes as a Unix mode. With version 20 the field becomes 0x0314.
constexpr uint16_t MADE_BY_UNIX = 3 << 8;

// ZIP numbers are little-endian whatever the machine: SIG_LOCAL ends up as the bytes 50 4B 03 04.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}
void put64(std::vector<uint8_t>& b, uint64_t v) {
  put32(b, uint32_t(v));
  put32(b, uint32_t(v >> 32));
}

bool ascii_only(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One piece of file data on its way through a compressing thread.
struct Job {
  // Kept until the piece is written, because write_pending still needs its length for the CRC and
  // the size totals.
  std::vector<uint8_t> in;
  std::vector<uint8_t> dictionary;  // the 32 KiB before `in`; empty for a file's first piece
  bool whole = false;               // the file's only piece: one complete stream
  bool last = false;
  // Written by the thread, read after `done`.
  std::vector<uint8_t> out;
  uint32_t crc = 0;
  bool failed = false;
  bool done = false;
};

// A compressing thread's own compressors, at the archive's one level.
struct Compressors {
  // Stays first and without a default, as run_thread fills it by aggregate initialization. Both
  // compressors are made on first use and then kept for later jobs.
  int level;
  libdeflate_compressor* whole = nullptr;
  z_stream z{};
  bool z_ready = false;
  ~Compressors() {
    if (whole) libdeflate_free_compressor(whole);
    if (z_ready) deflateEnd(&z);
  }
};

// Runs on a worker without the lock, since until `done` is set no other thread reads the results.
// False leaves `out` unusable.
bool compress_job(Compressors& c, Job& job) {
  job.crc = crc32(job.in);
  if (job.whole) {
    if (!c.whole) c.whole = libdeflate_alloc_compressor(c.level);
    if (!c.whole) return false;
    // The bound covers even incompressible input, so a result of 0 below is a real failure and not
    // a buffer to enlarge.
    job.out.resize(libdeflate_deflate_compress_bound(c.whole, job.in.size()));
    size_t n = libdeflate_deflate_compress(c.whole, job.in.data(), job.in.size(), job.out.data(),
                                           job.out.size());
    if (n == 0) return false;
    job.out.resize(n);
    return true;
  }
  if (!c.z_ready) {
    // Negative window bits give raw Deflate without a zlib header or trailer, as ZIP wants it; 15
    // is the 32 KiB window that WINDOW matches.
    if (deflateInit2(&c.z, c.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    c.z_ready = true;
  } else if (deflateReset(&c.z) != Z_OK) {
    return false;
  }
  // The reset drops any earlier dictionary, so it is set anew for each job, before the first
  // deflate call. The reader needs no such step: by then it has decoded those same bytes itself.
  if (!job.dictionary.empty() &&
      deflateSetDictionary(&c.z, job.dictionary.data(), uInt(job.dictionary.size())) != Z_OK)
    return false;
  job.out.resize(deflateBound(&c.z, uLong(job.in.size())) + 64);
  c.z.next_in = job.in.data();
  c.z.avail_in = uInt(job.in.size());
  size_t produced = 0;
  // Z_FINISH sets the final-block bit, which just the last piece may carry, or readers would stop
  // early. A sync flush ends on a byte boundary instead, so the next piece's bytes can simply be
  // appended.
  const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
  while (true) {
    c.z.next_out = job.out.data() + produced;
    c.z.avail_out = uInt(job.out.size() - produced);
    int r = deflate(&c.z, flush);
    produced = job.out.size() - c.z.avail_out;
    if (r == Z_STREAM_END) break;
    // Z_BUF_ERROR only means that no progress was possible, for instance when the previous call
    // filled the buffer exactly as the flush ended. With fresh room the test below then ends the
    // loop.
    if (r != Z_OK && r != Z_BUF_ERROR) return false;
    // A sync flush is complete once input is used up and output room was left over.
    if (!job.last && c.z.avail_in == 0 && c.z.avail_out > 0) break;
    // A full buffer may hide pending output, so it grows and deflate is called again with the same
    // flush; `produced` keeps the bytes already there.
    if (c.z.avail_out == 0) job.out.resize(job.out.size() * 2);
  }
  job.out.resize(produced);
  return true;
}

// What the central directory needs of one entry.
struct Record {
  std::string name;
  bool folder = false;
  uint32_t crc = 0;
  uint64_t compressed = 0, size = 0, offset = 0;
};

// An entry part waiting to be written, in archive order.
struct Pending {
  enum Kind { Folder, Start, Data } kind = Data;
  std::string name;
  uint64_t expected_size = 0;
  std::shared_ptr<Job> job;
};

}  // namespace

struct ZipStreamWriter::Impl {
  ZipWriterOptions options;
  File file;
  // Where the next appended byte lands. It is counted here and supplies the entry offsets and the
  // start of the central directory.
  uint64_t offset = 0;
  std::function<void()> waiting_hook;
  std::vector<Record> records;

  // The file being written (the last Start written).
  uint64_t local_offset = 0;
  // Fixed when the local header is written, since the header's length cannot change once data
  // follows it.
  bool local_zip64 = false;
  uint32_t crc = 0;
  uint64_t size = 0, compressed = 0;
  uint64_t data_written = 0;

  // The file being added (may run ahead of the one being written).
  std::vector<uint8_t> tail;  // last 32 KiB handed in
  bool first_piece = true;

  std::deque<Pending> pending;
  // Data parts in `pending`, compressed or not. Only the calling thread touches it, so it needs no
  // lock.
  size_t jobs_in_flight = 0;
  size_t max_in_flight = 4;

  std::mutex mutex;
  std::condition_variable work, finished;
  std::deque<std::shared_ptr<Job>> queue;
  bool stopping = false;
  std::vector<std::thread> threads;

  // Queued jobs are dropped, but a job already being compressed is finished first. The flag
  // changes under the mutex so that a worker about to wait cannot miss the wake-up, and the join
  // keeps the threads from outliving the members they use.
  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    work.notify_all();
    for (std::thread& t : threads) t.join();
  }

  void run_thread() {
    Compressors c{options.level};
    while (true) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stopping || !queue.empty(); });
        if (stopping) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      bool ok = compress_job(c, *job);
      {
        std::lock_guard lock(mutex);
        // Setting `done` under the mutex also publishes `out` and `crc`, which were written
        // without it: whoever sees `done` under the lock sees them complete.
        job->failed = !ok;
        job->done = true;
      }
      finished.notify_all();
    }
  }

  Result<void> write_all(const std::vector<uint8_t>& bytes) {
    if (auto w = file.write(bytes); !w) return w;
    offset += bytes.size();
    return {};
  }

  // Overwrites bytes already counted, hence `offset` stays as it is.
  Result<void> write_at(uint64_t at, const std::vector<uint8_t>& bytes) {
    return file.write_at(at, bytes);
  }

  uint16_t flags_of(const std::string& name) const { return ascii_only(name) ? 0 : UTF8_NAME; }

  Result<void> write_local_header(const std::string& name, bool folder, bool zip64) {
    std::vector<uint8_t> h;
    put32(h, SIG_LOCAL);
    // Version needed to extract: 4.5 for ZIP64, otherwise 2.0.
    put16(h, zip64 ? 45 : 20);
    put16(h, flags_of(name));
    put16(h, folder ? 0 : 8);
    put16(h, options.dos_time);
    put16(h, options.dos_date);
    put32(h, 0);  // CRC and sizes are filled in once the data is written
    // All ones send the reader to the ZIP64 extra field, whose 20 bytes are a 4-byte head and two
    // 8-byte sizes.
    put32(h, zip64 ? 0xFFFFFFFF : 0);
    put32(h, zip64 ? 0xFFFFFFFF : 0);
    put16(h, uint16_t(name.size()));
    put16(h, zip64 ? 20 : 0);
    h.insert(h.end(), name.begin(), name.end());
    if (zip64) {
      put16(h, 0x0001);
      put16(h, 16);
      put64(h, 0);
      put64(h, 0);
    }
    return write_all(h);
  }

  Result<void> write_pending(Pending& p) {
    if (p.kind == Pending::Folder) {
      if (p.name.size() > 0xFFFF) return fail(too_long(p.name));
      // The offset is taken before the header goes out, because it must point at the header's
      // first byte.
      Record r{p.name, true, 0, 0, 0, offset};
      if (auto w = write_local_header(p.name, true, false); !w) return w;
      records.push_back(std::move(r));
      return {};
    }
    if (p.kind == Pending::Start) {
      if (p.name.size() > 0xFFFF) return fail(too_long(p.name));
      // Room for a piece or two growing beyond its size in stored blocks.
      const uint64_t worst = p.expected_size + p.expected_size / 64 + (uint64_t{1} << 20);
      // With the default limit of 4294967295, an expected 4000000000 bytes gives 4063548576 and
      // plain sizes, while 4250000000 gives 4317454826 and ZIP64.
      local_zip64 = worst >= options.zip64_limit;
      local_offset = offset;
      crc = 0;
      size = compressed = 0;
      records.push_back(Record{p.name, false, 0, 0, 0, offset});
      return write_local_header(p.name, false, local_zip64);
    }
    Job& job = *p.job;
    if (job.failed) return fail(tr("Komprimieren fehlgeschlagen", "Compressing failed"));
    if (auto w = write_all(job.out); !w) return w;
    // Joins the CRCs of separately compressed pieces without reading the data again; the length of
    // the later piece is part of the calculation.
    crc = size == 0 ? job.crc : crc32_combine(crc, job.crc, job.in.size());
    size += job.in.size();
    compressed += job.out.size();
    data_written += job.in.size();
    if (!job.last) return {};
    // Still this file's record, provided that no other entry was added before its last piece.
    Record& r = records.back();
    r.crc = crc;
    r.size = size;
    r.compressed = compressed;
    std::vector<uint8_t> fix;
    put32(fix, crc);
    if (local_zip64) {
      // The CRC sits 14 bytes into the local header, after the signature (4) and five 16-bit
      // fields (10).
      if (auto w = write_at(local_offset + 14, fix); !w) return w;
      fix.clear();
      put64(fix, size);
      put64(fix, compressed);
      // Skips the fixed 30 bytes, the name and the extra field's 4-byte head. Here the
      // uncompressed size comes first, whereas the plain header below has the compressed one
      // first.
      return write_at(local_offset + 30 + r.name.size() + 4, fix);
    }
    // The header was written without room for 64-bit sizes, so a file that outgrew its expected
    // size can only be refused.
    if (size >= options.zip64_limit || compressed >= options.zip64_limit)
      return fail(fmt(
          tr("„{}“ ist für das Archiv zu groß geworden.", "“{}” grew too large for the archive."),
          r.name));
    put32(fix, uint32_t(compressed));
    put32(fix, uint32_t(size));
    return write_at(local_offset + 14, fix);
  }

  static std::string too_long(const std::string& name) {
    return fmt(tr("Name zu lang: {}", "Name too long: {}"), name.substr(0, 80));
  }

  // Writes the parts at the front that are ready; with `room_for` set, waits until no more than
  // that many pieces are in flight (0: everything written).
  Result<void> drain(std::optional<size_t> room_for) {
    while (!pending.empty()) {
      Pending& p = pending.front();
      if (p.kind == Pending::Data) {
        bool ready;
        {
          std::unique_lock lock(mutex);
          ready = p.job->done;
          bool must_wait = room_for && jobs_in_flight > *room_for;
          if (!ready && must_wait) {
            // The short timeout lets the hook run regularly even if no piece finishes; it is
            // called after the lock is released, so workers are not held up.
            finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return p.job->done; });
            ready = p.job->done;
          }
        }
        if (!ready) {
          if (!room_for || jobs_in_flight <= *room_for) return {};
          if (waiting_hook) waiting_hook();
          continue;
        }
        // Counted down before the write. With 4 threads the limit is 10: an eleventh piece waits
        // here until the front one is ready.
        --jobs_in_flight;
      }
      Pending part = std::move(pending.front());
      pending.pop_front();
      if (auto w = write_pending(part); !w) return w;
    }
    return {};
  }

  Result<void> write_central_directory() {
    const uint64_t cd_start = offset;
    std::vector<uint8_t> cd;
    for (const Record& r : records) {
      const bool big_size = r.size >= options.zip64_limit;
      const bool big_comp = r.compressed >= options.zip64_limit;
      const bool big_off = r.offset >= options.zip64_limit;
      std::vector<uint8_t> extra;
      // The extra field holds just the values that overflow, in this fixed order. An entry whose
      // offset alone is too big gets 8 bytes of content, 12 with the head.
      if (big_size || big_comp || big_off) {
        put16(extra, 0x0001);
        put16(extra, uint16_t(8 * (big_size + big_comp + big_off)));
        if (big_size) put64(extra, r.size);
        if (big_comp) put64(extra, r.compressed);
        if (big_off) put64(extra, r.offset);
      }
      const uint16_t version = extra.empty() ? 20 : 45;
      put32(cd, SIG_CENTRAL);
      put16(cd, MADE_BY_UNIX | version);
      put16(cd, version);
      put16(cd, flags_of(r.name));
      put16(cd, r.folder ? 0 : 8);
      put16(cd, options.dos_time);
      put16(cd, options.dos_date);
      put32(cd, r.crc);
      put32(cd, big_comp ? 0xFFFFFFFF : uint32_t(r.compressed));
      put32(cd, big_size ? 0xFFFFFFFF : uint32_t(r.size));
      put16(cd, uint16_t(r.name.size()));
      put16(cd, uint16_t(extra.size()));
      put16(cd, 0);  // comment
      put16(cd, 0);  // disk
      put16(cd, 0);  // internal attributes
      // The Unix mode belongs in the upper 16 bits: 0100644 becomes 0x81A40000.
      put32(cd, (r.folder ? options.folder_mode : options.file_mode) << 16);
      put32(cd, big_off ? 0xFFFFFFFF : uint32_t(r.offset));
      cd.insert(cd.end(), r.name.begin(), r.name.end());
      cd.insert(cd.end(), extra.begin(), extra.end());
      // Written out in portions of about 1 MiB, so memory stays bounded with very many entries.
      if (cd.size() >= (size_t{1} << 20)) {
        if (auto w = write_all(cd); !w) return w;
        cd.clear();
      }
    }
    if (auto w = write_all(cd); !w) return w;
    cd.clear();
    const uint64_t cd_size = offset - cd_start;
    const uint64_t count = records.size();
    // 0xFFFF itself is the marker for "see the ZIP64 record", so 65535 entries already need one.
    const bool zip64 =
        count >= 0xFFFF || cd_size >= options.zip64_limit || cd_start >= options.zip64_limit;
    std::vector<uint8_t> end;
    if (zip64) {
      const uint64_t end64 = offset;
      put32(end, SIG_END64);
      // The record's size without its first 12 bytes: 2 + 2 + 4 + 4 + 4 * 8 = 44.
      put64(end, 44);
      put16(end, MADE_BY_UNIX | 45);
      put16(end, 45);
      put32(end, 0);
      put32(end, 0);
      put64(end, count);
      put64(end, count);
      put64(end, cd_size);
      put64(end, cd_start);
      put32(end, SIG_LOCATOR64);
      put32(end, 0);
      put64(end, end64);
      put32(end, 1);
    }
    put32(end, SIG_END);
    put16(end, 0);
    put16(end, 0);
    put16(end, zip64 ? 0xFFFF : uint16_t(count));
    put16(end, zip64 ? 0xFFFF : uint16_t(count));
    put32(end, zip64 ? 0xFFFFFFFF : uint32_t(cd_size));
    put32(end, zip64 ? 0xFFFFFFFF : uint32_t(cd_start));
    put16(end, 0);
    return write_all(end);
  }
};

ZipStreamWriter::ZipStreamWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipStreamWriter::~ZipStreamWriter() = default;

Result<std::unique_ptr<ZipStreamWriter>> ZipStreamWriter::create(const std::filesystem::path& file,
                                                                 const ZipWriterOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  auto created = File::create(file);
  if (!created) return fail(created.error());
  impl->file = std::move(*created);
  unsigned n = options.threads;
  if (n == 0) n = std::clamp(std::thread::hardware_concurrency(), 1u, 32u);
  impl->max_in_flight = 2 * size_t(n) + 2;
  // The Impl stays at this address when the unique_ptr moves, so the threads may keep the bare
  // pointer. Options and file are set before any of them starts.
  Impl* raw = impl.get();
  for (unsigned i = 0; i < n; ++i) impl->threads.emplace_back([raw] { raw->run_thread(); });
  return std::unique_ptr<ZipStreamWriter>(new ZipStreamWriter(std::move(impl)));
}

void ZipStreamWriter::set_waiting_hook(std::function<void()> hook) {
  impl_->waiting_hook = std::move(hook);
}

Result<void> ZipStreamWriter::add_folder(const std::string& name) {
  impl_->pending.push_back({Pending::Folder, name, 0, nullptr});
  return impl_->drain(std::nullopt);
}

Result<void> ZipStreamWriter::begin_file(const std::string& name, uint64_t expected_size) {
  impl_->pending.push_back({Pending::Start, name, expected_size, nullptr});
  // A match must not reach back into the previous file, which a reader decodes separately.
  impl_->tail.clear();
  impl_->first_piece = true;
  return impl_->drain(std::nullopt);
}

Result<void> ZipStreamWriter::add_data(std::vector<uint8_t> piece, bool last) {
  Impl& m = *impl_;
  auto job = std::make_shared<Job>();
  job->last = last;
  job->whole = m.first_piece && last;
  // Copied before `tail` moves on, as this piece needs the bytes before it and not its own.
  job->dictionary = m.tail;
  // The next piece's dictionary: the last 32 KiB handed in so far.
  if (!last) {
    if (piece.size() >= WINDOW) {
      m.tail.assign(piece.end() - WINDOW, piece.end());
    } else {
      // With 30 KiB kept and a 10 KiB piece, the 40 KiB are cut at the front to the newest 32.
      m.tail.insert(m.tail.end(), piece.begin(), piece.end());
      if (m.tail.size() > WINDOW) m.tail.erase(m.tail.begin(), m.tail.end() - WINDOW);
    }
  }
  job->in = std::move(piece);
  m.first_piece = false;
  {
    std::lock_guard lock(m.mutex);
    m.queue.push_back(job);
  }
  m.work.notify_one();
  ++m.jobs_in_flight;
  m.pending.push_back({Pending::Data, {}, 0, std::move(job)});
  return m.drain(m.max_in_flight);
}

Result<void> ZipStreamWriter::finish() {
  Impl& m = *impl_;
  // Everything must be written first: only then are all sizes and CRCs in the records, and
  // `offset` is where the directory starts.
  if (auto w = m.drain(0); !w) return w;
  if (auto w = m.write_central_directory(); !w) return w;
  if (auto f = m.file.flush(); !f) return f;
  return m.file.close();
}

uint64_t ZipStreamWriter::data_written() const { return impl_->data_written; }

}  // namespace orvel
