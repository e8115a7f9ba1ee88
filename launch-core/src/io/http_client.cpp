#include "io/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string_view>

#include "utils/locked.hpp"

namespace launch_core::http {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Keeps the state of one exchange that curl's callbacks see; nothing thrown inside a callback may
// unwind through curl, so failures are parked here and rethrown once curl has returned.
struct Exchange {
  CURL* curl;
  const HeadHandler& on_head;
  const ChunkHandler& on_chunk;
  std::optional<std::uint64_t> max_body;
  std::uint64_t received = 0;
  bool head_delivered = false;
  bool stopped = false;
  std::optional<OversizedBody> oversized{};
  std::exception_ptr failure{};

  // The status of the block of headers being read.
  long block_status = 0;

  // The head goes to the receiver once the final response's headers are in: a body that then
  // stalls before its first byte is a failed read of a response in hand, not a missing response.
  // A redirect's head is held back until the transfer shows whether curl followed it: a next
  // status line means it did, while the first body byte or the normal end of the exchange means it
  // was the answer (curl never hands over the body of a redirect it follows). That same first
  // byte or end also delivers a head that had no blank line to end it.
  bool deliver_head() {
    head_delivered = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    ResponseHead head{static_cast<int>(status), std::string(reason_phrase(static_cast<int>(status)))};
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    if (!on_head(head)) return false;
    // The receiver still learns the status, which some judge even without a body; none of an
    // announced oversized body is read.
    if (max_body && head.content_length > *max_body) {
      oversized = OversizedBody{.announced = head.content_length, .limit = *max_body};
      return false;
    }
    return true;
  }

  bool admits(size_t length) {
    received += length;
    if (!max_body || received <= *max_body) return true;
    oversized = OversizedBody{.received = received, .limit = *max_body};
    return false;
  }
};

// Runs a step of one of curl's callbacks: nothing thrown may unwind through curl, and a step that
// refuses stops the transfer (curl takes any answer but the length for a failure).
template <class Step>
size_t in_callback(Exchange& exchange, size_t length, Step step) {
  try {
    if (step()) return length;
    exchange.stopped = true;
  } catch (...) {
    exchange.failure = std::current_exception();
  }
  return 0;
}

size_t read_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  return in_callback(exchange, line.size(), [&] {
    if (line.starts_with("HTTP/")) {
      const auto space = line.find(' ');
      exchange.block_status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
    } else if (line.find_first_not_of("\r\n") == std::string_view::npos) {
      // The end of a block: an interim answer (1xx) is never the response, a redirect waits for
      // the transfer to tell, and trailers after a body come once its head is delivered.
      const bool redirect = exchange.block_status >= 300 && exchange.block_status <= 399;
      if (exchange.block_status >= 200 && !redirect && !exchange.head_delivered)
        return exchange.deliver_head();
    }
    return true;
  });
}

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view chunk(data, size * count);
  return in_callback(exchange, chunk.size(), [&] {
    return (exchange.head_delivered || exchange.deliver_head()) && exchange.admits(chunk.size()) &&
           exchange.on_chunk(chunk);
  });
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// curl sends "Name;" for a header whose value is empty; "Name:" would remove the header instead.
std::expected<std::string, HttpError> header_line(const Header& header) {
  if (header.name.empty() || has_line_break(header.name) || has_line_break(header.value) ||
      header.name.find(':') != std::string::npos) {
    return std::unexpected(HttpError{fmt::format("invalid request header {:?}", header.name)});
  }
  if (header.value.empty()) return header.name + ";";
  return fmt::format("{}: {}", header.name, header.value);
}

std::expected<Slist, HttpError> header_list(const Request& request) {
  Slist list;
  auto append = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    list.release();
    list.reset(grown);
  };
  if (request.body) {
    auto line = header_line({"Content-Type", request.body->content_type});
    if (!line) return std::unexpected(line.error());
    append(*line);
  }
  for (const auto& header : request.headers) {
    auto line = header_line(header);
    if (!line) return std::unexpected(line.error());
    append(*line);
  }
  // curl would otherwise hold back larger bodies waiting for "100 Continue".
  append("Expect:");
  return list;
}

bool is_unreserved_form_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

void append_form_encoded(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (is_unreserved_form_byte(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
}

HttpError oversized_error(const OversizedBody& oversized) {
  auto message = oversized.announced
                     ? fmt::format("the response announces {} bytes, more than the {} allowed",
                                   *oversized.announced, oversized.limit)
                     : fmt::format("the response body outgrew the {} bytes allowed", oversized.limit);
  return HttpError{std::move(message), 0, oversized};
}

struct FileTransferBounds {
  SpeedFloor floor{};
  std::uint64_t undeclared_ceiling = kUndeclaredFileCeiling;
};

Locked<FileTransferBounds> current_file_bounds;

class CurlCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "curl"; }
  std::string message(int code) const override { return curl_easy_strerror(static_cast<CURLcode>(code)); }
};

}  // namespace

struct Client::State {
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ClientOptions options;
  std::string ca_file;

  ~State() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }

  // Starts from a clean handle for every request: curl_easy_reset keeps the live connections, so
  // reuse survives while no option of an earlier request leaks into the next.
  void configure(const Request& request, const curl_slist* headers, Exchange& exchange) {
    curl_easy_reset(curl);
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Through a proxy from the environment (curl reads https_proxy and no_proxy itself), the
    // proxy's answer to CONNECT is not the server's head and must not be taken for it.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!options.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (options.connect_timeout) {
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout->count()));
    }
    if (request.transfer == Transfer::File) {
      const SpeedFloor floor = file_transfer_floor();
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(floor.bytes_per_second));
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(floor.window.count()));
    } else {
      if (const auto whole = request.timeout ? request.timeout : options.request_timeout) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(whole->count()));
      }
      if (options.idle_timeout) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.idle_timeout->count()));
      }
    }
    if (!ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == Method::Post) {
      // The request outlives the transfer, so curl may read the body in place.
      const char* data = request.body ? request.body->data.data() : "";
      const size_t size = request.body ? request.body->data.size() : 0;
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  }

  std::expected<void, HttpError> perform(const Request& request, std::optional<std::uint64_t> max_body,
                                         const HeadHandler& on_head, const ChunkHandler& on_chunk) {
    auto headers = header_list(request);
    if (!headers) return std::unexpected(headers.error());
    Exchange exchange{curl, on_head, on_chunk, max_body};
    configure(request, headers->get(), exchange);
    const CURLcode code = curl_easy_perform(curl);
    if (exchange.failure) std::rethrow_exception(exchange.failure);
    if (code == CURLE_OK && !exchange.head_delivered) exchange.stopped = !exchange.deliver_head();
    if (exchange.oversized) return std::unexpected(oversized_error(*exchange.oversized));
    if (exchange.stopped) return std::unexpected(HttpError{"the receiver ended the transfer"});
    if (code != CURLE_OK) return std::unexpected(transfer_error(code));
    return {};
  }

  HttpError transfer_error(CURLcode code) const {
    std::string message = curl_easy_strerror(code);
    if (error[0] != '\0') message += fmt::format(": {}", error);
    return HttpError{std::move(message), static_cast<int>(code)};
  }
};

std::expected<Client, HttpError> Client::create(ClientOptions options) {
  init_curl_once();
  auto state = std::make_unique<State>();
  state->curl = curl_easy_init();
  if (state->curl == nullptr) return std::unexpected(HttpError{"cannot create a curl handle"});
  state->options = std::move(options);
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file != nullptr) state->ca_file = ca_file;
  return Client(std::move(state));
}

Client::Client(std::unique_ptr<State> state) : state_(std::move(state)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

const ClientOptions& Client::options() const {
  return state_->options;
}

std::expected<void, HttpError> Client::stream(const Request& request, const HeadHandler& on_head,
                                              const ChunkHandler& on_chunk) {
  auto max_body = request.max_body;
  if (!max_body && request.transfer == Transfer::File) max_body = undeclared_file_ceiling();
  return state_->perform(request, max_body, on_head, on_chunk);
}

std::expected<Response, HttpError> Client::send(const Request& request) {
  Response response;
  auto done = state_->perform(
      request, request.max_body.value_or(kDocumentCeiling),
      [&response](const ResponseHead& head) {
        static_cast<ResponseHead&>(response) = head;
        return true;
      },
      [&response](std::string_view chunk) {
        response.body.append(chunk);
        return true;
      });
  if (!done) return std::unexpected(done.error());
  return response;
}

SpeedFloor file_transfer_floor() {
  return current_file_bounds.with([](const FileTransferBounds& bounds) { return bounds.floor; });
}

void set_file_transfer_floor_for_tests(const SpeedFloor& floor) {
  current_file_bounds.with([&](FileTransferBounds& bounds) { bounds.floor = floor; });
}

std::uint64_t undeclared_file_ceiling() {
  return current_file_bounds.with([](const FileTransferBounds& bounds) { return bounds.undeclared_ceiling; });
}

void set_undeclared_file_ceiling_for_tests(std::uint64_t ceiling) {
  current_file_bounds.with([&](FileTransferBounds& bounds) { bounds.undeclared_ceiling = ceiling; });
}

Body form_body(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string data;
  for (const auto& [name, value] : fields) {
    if (!data.empty()) data += '&';
    append_form_encoded(data, name);
    data += '=';
    append_form_encoded(data, value);
  }
  return Body{"application/x-www-form-urlencoded", std::move(data)};
}

Body json_body(std::string json) {
  return Body{"application/json", std::move(json)};
}

std::error_code transfer_error_code(const HttpError& error) {
  static const CurlCategory category;
  if (error.curl_code == 0) return std::make_error_code(std::errc::io_error);
  return {error.curl_code, category};
}

}  // namespace launch_core::http
