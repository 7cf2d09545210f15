// The sample data: invoices and receipts with their items over 2016-2018, movement types, NCM codes,
// customers and stock movements. Text carries Portuguese accents; about 1% of rows are flagged deleted.
#include <cstdio>
#include <filesystem>

#include "gendata/gendata.h"

namespace pendrel::gendata {

namespace {

// SplitMix64: fixed output for a seed on every platform (std distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Inclusive at both ends: Range(1, 5) gives 1 to 5.
  int64_t Range(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  // Chance(5) is true for 5 of the 100 outcomes of Range(0, 99).
  bool Chance(int percent) { return Range(0, 99) < percent; }
  template <typename T, size_t N>
  const T& Pick(const T (&a)[N]) { return a[Next() % N]; }

 private:
  // The whole state; the seed only sets where it starts, and every value comes from Next.
  uint64_t s_;
};

// Cents to the neutral decimal text: -1250 gives "-12.50", and 5 gives "0.05".
std::string Money(int64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>((cents < 0 ? -cents : cents) / 100),
                static_cast<long long>((cents < 0 ? -cents : cents) % 100));
  return buf;
}

// Thousandths to text with three decimals: 1500 gives "1.500". Every caller passes a positive
// amount.
std::string Qty(int64_t milli) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(milli / 1000), static_cast<long long>(milli % 1000));
  return buf;
}

std::string DateText(int y, int m, int d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Years run from 2016 to 2018, and February has 29 days only in 2016, the one leap year of the
// range, so every date is valid.
std::string RandomDate(Rng& r) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = static_cast<int>(r.Range(2016, 2018));
  int m = static_cast<int>(r.Range(1, 12));
  int md = kDays[m - 1] + (m == 2 && y == 2016 ? 1 : 0);
  return DateText(y, m, static_cast<int>(r.Range(1, md)));
}

std::string Num(int64_t v) { return std::to_string(v); }

// The accents in these lists make Encode convert text rather than copy it.
const char* const kProducts[] = {"Feijão carioca",  "Açúcar cristal", "Café torrado", "Pão de forma",  "Maçã gala",
                                 "Limão taiti",     "Óleo de soja",   "Macarrão",     "Sabão em pó",   "Água mineral",
                                 "Farinha de trigo", "Leite integral", "Manteiga",    "Coração de frango", "Pêssego em calda",
                                 "Biscoito maisena", "Azeite português", "Arroz agulhinha", "Sal refinado", "Chá mate"};
const char* const kSizes[] = {"1kg", "500g", "2L", "350ml", "pct", "cx", "un", "5kg"};
const char* const kNames[] = {"João",   "José",  "Antônio", "Conceição", "Márcia", "Sebastião", "Inês",
                              "Lúcia",  "Fábio", "Cláudia", "Júlio",     "Vânia",  "André",     "Luís"};
const char* const kSurnames[] = {"Magalhães", "Conceição", "Araújo", "Gonçalves", "Simões", "Brandão", "Estêvão",
                                 "Falcão",    "Assunção",  "Peçanha", "Guimarães", "Lima",  "Sá",      "Romão"};
const char* const kStreets[] = {"Rua São João", "Av. Brasília", "Praça da Sé", "Rua das Acácias", "Travessa Órion",
                                "Av. Paraná",   "Rua Açores"};
const char* const kBairros[] = {"Centro", "Jardim América", "Vila Esperança", "Boa Viagem", "São Cristóvão", "Savassi"};
const char* const kCities[] = {"São Paulo", "Belo Horizonte", "Goiânia", "Maceió", "Florianópolis", "Niterói", "Vitória"};
const char* const kStates[] = {"SP", "MG", "GO", "AL", "SC", "RJ", "ES"};
const char* const kNcmNames[] = {"Preparações alimentícias", "Café não torrado", "Açúcares de cana", "Óleos vegetais",
                                 "Produtos de padaria",      "Águas minerais",   "Leite e laticínios", "Frutas frescas",
                                 "Sabões e detergentes",     "Massas alimentícias", "Cereais e grãos", "Condimentos"};

// Each row is deleted with a chance of permille in 1000; 10 gives about 1%.
std::vector<bool> Deleted(Rng& r, size_t n, int permille) {
  std::vector<bool> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<int>(r.Range(0, 999)) < permille;
  return d;
}

// base times scale, rounded down, but never below min: scale 0.001 gives 20 invoices from 20000,
// which is raised to 40.
size_t Scaled(double scale, double base, size_t min) {
  double v = base * scale;
  return v < static_cast<double>(min) ? min : static_cast<size_t>(v);
}

}  // namespace

// Tables are built in the order their draws must come: item needs the NCM codes, and invoices,
// receipts and movements need items and prices. Adding, removing or reordering any draw changes
// every later row for the same seed. The returned order differs from the build order.
std::vector<TableData> GenerateSample(double scale, uint64_t seed) {
  Rng r(seed);
  std::vector<TableData> out;

  // tipomov: movement types; soma_fat 'X' counts towards billing.
  TableData tm{"tipomov", {{"codigo_tm", 'N', 4}, {"desc_tm", 'C', 30}, {"soma_fat", 'C', 1}}, {}, {}};
  const char* const kTypes[] = {"Venda à vista", "Venda a prazo", "Devolução", "Transferência", "Bonificação",
                                "Remessa p/ conserto", "Venda consignação", "Doação", "Exportação", "Simples remessa"};
  const bool kFat[] = {true, true, false, false, true, false, true, false, true, false};
  // Codes run from 1 to 10; types that count towards billing get "X", the others empty text.
  for (int i = 0; i < 10; ++i) tm.rows.push_back({Num(i + 1), std::string(kTypes[i]), std::string(kFat[i] ? "X" : "")});
  // No tipomov row is deleted, so every movement type can join.
  tm.deleted.assign(tm.rows.size(), false);

  // sdadecf: the one settings row; its movement type is the one of receipts.
  TableData sd{"sdadecf", {{"tp_mov", 'N', 4}, {"empresa", 'C', 30}}, {{Num(1), std::string("Comércio São José Ltda")}}, {false}};

  // SINCM: NCM codes with names; some items carry a code that is not here (left join gives NULL).
  TableData ncm{"SINCM", {{"codigo_ncm", 'C', 8}, {"nome_ncm", 'C', 60}}, {}, {}};
  std::vector<std::string> codes;
  size_t n_ncm = Scaled(scale, 300, 20);
  for (size_t i = 0; i < n_ncm; ++i) {
    char code[32];
    // The code is 10000000 + (i * 7919 mod 89999999): always eight digits and at most 99999998, so
    // the 99999999 given to some items never has a SINCM row.
    std::snprintf(code, sizeof code, "%08lld", static_cast<long long>(10000000 + i * 7919 % 89999999));
    codes.push_back(code);
    ncm.rows.push_back({std::string(code), std::string(r.Pick(kNcmNames)) + " " + Num(static_cast<int64_t>(i))});
  }
  ncm.deleted = Deleted(r, ncm.rows.size(), 10);

  // item: products.
  TableData item{"item", {{"coditem", 'C', 14}, {"descricao", 'C', 40}, {"cod_ncm", 'C', 8}, {"preco", 'N', 12, 2}}, {}, {}};
  size_t n_item = Scaled(scale, 2000, 30);
  std::vector<std::string> item_codes;
  std::vector<int64_t> prices;
  for (size_t i = 0; i < n_item; ++i) {
    char code[32];
    std::snprintf(code, sizeof code, "P%06u", static_cast<unsigned>(i + 1) % 1000000u);
    item_codes.push_back(code);
    // About 5% of items get the code that has no SINCM row.
    std::string ncm_code = r.Chance(5) ? "99999999" : codes[static_cast<size_t>(r.Range(0, static_cast<int64_t>(codes.size()) - 1))];
    // Price in cents, from 0.99 to 250.00.
    int64_t price = r.Range(99, 25000);
    prices.push_back(price);
    item.rows.push_back({std::string(code), std::string(r.Pick(kProducts)) + " " + r.Pick(kSizes), ncm_code, Money(price)});
  }
  item.deleted = Deleted(r, item.rows.size(), 5);
  // Draws an index into the item vectors; invoices, receipts and movements all use it.
  auto pick_item = [&]() { return static_cast<size_t>(r.Range(0, static_cast<int64_t>(n_item) - 1)); };

  // sinf / sipronfs: invoices and their items.
  TableData nf{"sinf",
               {{"codigo_nf", 'N', 8}, {"serie_nf", 'C', 3}, {"data_nf", 'D', 8}, {"vrtotal_nf", 'N', 14, 2},
                {"natoper_nf", 'N', 4}, {"nf_can", 'C', 1}, {"obs_nf", 'C', 40}},
               {}, {}};
  // Each item row repeats its invoice's number and series, which the workload joins on.
  TableData nfp{"sipronfs",
                {{"codigo_nf", 'N', 8}, {"serie_nf", 'C', 3}, {"codigo_nfp", 'C', 14}, {"qtde", 'N', 12, 3},
                 {"valor", 'N', 14, 2}, {"vr_total", 'N', 14, 2}},
                {}, {}};
  size_t n_nf = Scaled(scale, 20000, 40);
  const char* const kSeries[] = {"1", "2", "U"};
  for (size_t i = 0; i < n_nf; ++i) {
    // The series cycles through 1, 2 and U while the number rises every third invoice, so
    // (codigo_nf, serie_nf) is unique: i = 0, 1 and 2 give number 1 in each series, and i = 3
    // gives 2 in series 1.
    std::string serie = kSeries[i % 3];
    int64_t number = static_cast<int64_t>(i / 3 + 1);
    int items = static_cast<int>(r.Range(1, 5));
    int64_t total = 0;
    for (int k = 0; k < items; ++k) {
      size_t it = pick_item();
      // Quantity in thousandths: 1 to 20 whole units, with a fraction of 1 to 999 added one time
      // in five.
      int64_t q = r.Range(1, 20) * 1000 + (r.Chance(20) ? r.Range(1, 999) : 0);
      int64_t v = prices[it];
      // The line total is rounded to the nearest cent: q = 1500 and v = 199 give (298500 + 500) /
      // 1000 = 299, or "2.99". The invoice total is the sum of these rounded totals.
      int64_t vt = (q * v + 500) / 1000;
      total += vt;
      nfp.rows.push_back({Num(number), serie, item_codes[it], Qty(q), Money(v), Money(vt)});
    }
    // About 1% of invoices get a blank date; the date is drawn after the invoice's items.
    std::string date = r.Chance(1) ? "" : RandomDate(r);
    nf.rows.push_back({Num(number), serie, date, Money(total), Num(r.Range(1, 10)), std::string(r.Chance(5) ? "S" : "N"),
                       std::string(r.Chance(30) ? "Emissão em contingência" : "")});
  }
  nf.deleted = Deleted(r, nf.rows.size(), 10);
  // Item rows are flagged deleted independently of their invoice.
  nfp.deleted = Deleted(r, nfp.rows.size(), 10);

  // ecfmovim / siproecf: receipts of five printers and their items.
  TableData ecf{"ecfmovim",
                {{"cupom", 'N', 8}, {"impressora", 'C', 3}, {"data", 'D', 8}, {"vr_vendas", 'N', 14, 2},
                 {"status", 'C', 1}, {"operador", 'C', 20}},
                {}, {}};
  // Item rows carry the coupon and the printer, which the workload joins to ecfmovim on.
  TableData ecfp{"siproecf",
                 {{"cupom_pro", 'N', 8}, {"cod_imp", 'C', 3}, {"codpro_pro", 'C', 14}, {"qtde", 'N', 12, 3},
                  {"custunit", 'N', 14, 2}, {"vr_total", 'N', 14, 2}, {"itemcan", 'C', 1}},
                 {}, {}};
  size_t n_ecf = Scaled(scale, 60000, 60);
  for (size_t i = 0; i < n_ecf; ++i) {
    char imp[8];
    // Printers 001 to 005 take turns while the coupon number rises every fifth receipt, so (cupom,
    // impressora) is unique.
    std::snprintf(imp, sizeof imp, "%03u", static_cast<unsigned>(i % 5 + 1));
    int64_t cupom = static_cast<int64_t>(i / 5 + 1);
    int items = static_cast<int>(r.Range(1, 5));
    int64_t total = 0;
    for (int k = 0; k < items; ++k) {
      size_t it = pick_item();
      // Receipt quantities are whole units only, 1 to 6.
      int64_t q = r.Range(1, 6) * 1000;
      int64_t v = prices[it];
      int64_t vt = (q * v + 500) / 1000;
      total += vt;
      ecfp.rows.push_back({Num(cupom), std::string(imp), item_codes[it], Qty(q), Money(v), Money(vt),
                           std::string(r.Chance(3) ? "S" : "N")});
    }
    // Status "C" goes to about 4% of receipts and "F" to the rest.
    ecf.rows.push_back({Num(cupom), std::string(imp), RandomDate(r), Money(total), std::string(r.Chance(4) ? "C" : "F"),
                        std::string(r.Pick(kNames)) + " " + r.Pick(kSurnames)});
  }
  ecf.deleted = Deleted(r, ecf.rows.size(), 10);
  ecfp.deleted = Deleted(r, ecfp.rows.size(), 10);

  // CLIENTES: customers.
  TableData cli{"CLIENTES",
                {{"codigo", 'N', 8}, {"nome", 'C', 50}, {"endereco", 'C', 60}, {"bairro", 'C', 30}, {"cidade", 'C', 30},
                 {"estado", 'C', 2}, {"nascimento", 'D', 8}, {"limite", 'N', 12, 2}, {"ativo", 'L', 1}},
                {}, {}};
  size_t n_cli = Scaled(scale, 1000, 20);
  for (size_t i = 0; i < n_cli; ++i) {
    // One index serves both city and state, and kCities and kStates list their seven entries in
    // the same order, so the two always match.
    size_t c = static_cast<size_t>(r.Range(0, 6));
    // Birth days stop at 28 so that every month is valid; credit limits run from 0.00 to 50000.00,
    // and about 85% of customers are active.
    cli.rows.push_back({Num(static_cast<int64_t>(i + 1)), std::string(r.Pick(kNames)) + " " + r.Pick(kSurnames) + " " + r.Pick(kSurnames),
                        std::string(r.Pick(kStreets)) + ", " + Num(r.Range(1, 3000)), std::string(r.Pick(kBairros)),
                        std::string(kCities[c]), std::string(kStates[c]),
                        DateText(static_cast<int>(r.Range(1940, 2000)), static_cast<int>(r.Range(1, 12)), static_cast<int>(r.Range(1, 28))),
                        Money(r.Range(0, 5000000)), std::string(r.Chance(85) ? "T" : "F")});
  }
  cli.deleted = Deleted(r, cli.rows.size(), 20);

  // MOVIM: stock movements, the 21 fields of the movement grid.
  TableData mov{"MOVIM",
                {{"CODIGO_MOV", 'N', 10}, {"CODITM_MOV", 'C', 14}, {"FILIAL", 'N', 3},     {"DATMOV", 'D', 8},
                 {"NF", 'N', 8},          {"CODFOR", 'N', 8},      {"QTDE", 'N', 12, 3},   {"TIPOMOV", 'N', 4},
                 {"CUSTUNIT", 'N', 14, 4}, {"VENDEDOR", 'N', 4},   {"COD_NOTA", 'N', 10},  {"USUARIO", 'C', 10},
                 {"REG_CAN", 'C', 1},     {"TIPO_REG", 'C', 2},    {"NO_REG", 'N', 10},    {"MOV_EST", 'C', 1},
                 {"TOPAR_ECF", 'C', 1},   {"CHAVE_REG", 'C', 20},  {"MOV_SALRES", 'C', 1}, {"CUSTREPOS", 'N', 14, 4},
                 {"ST_MOVEST", 'C', 1}},
                {}, {}};
  size_t n_mov = Scaled(scale, 5000, 30);
  // "sebastião" takes 10 bytes in UTF-8 but 9 after encoding, and the encoded length is what
  // WriteDbf checks against the width of 10.
  const char* const kUsers[] = {"joão", "márcia", "sebastião", "inês", "admin"};
  for (size_t i = 0; i < n_mov; ++i) {
    size_t it = pick_item();
    // CUSTUNIT and CUSTREPOS have four decimals, so two zeros follow the two-decimal money text:
    // "12.34" becomes "12.3400".
    mov.rows.push_back({Num(static_cast<int64_t>(i + 1)), item_codes[it], Num(r.Range(1, 4)), RandomDate(r), Num(r.Range(1, 99999)),
                        Num(r.Range(1, 500)), Qty(r.Range(1, 100) * 1000), Num(r.Range(1, 10)),
                        Money(prices[it] * 100 / 100) + "00", Num(r.Range(1, 30)), Num(r.Range(1, 999999)),
                        std::string(r.Pick(kUsers)), std::string(r.Chance(2) ? "S" : "N"), std::string(r.Chance(50) ? "EN" : "SA"),
                        Num(static_cast<int64_t>(i + 1)), std::string("S"), std::string(r.Chance(10) ? "S" : "N"),
                        "MOV" + Num(static_cast<int64_t>(i + 1)), std::string("N"), Money(prices[it]) + "00", std::string("A")});
  }
  mov.deleted = Deleted(r, mov.rows.size(), 10);

  out.push_back(std::move(nf));
  out.push_back(std::move(nfp));
  out.push_back(std::move(item));
  out.push_back(std::move(tm));
  out.push_back(std::move(ecf));
  out.push_back(std::move(sd));
  out.push_back(std::move(ecfp));
  out.push_back(std::move(ncm));
  out.push_back(std::move(cli));
  out.push_back(std::move(mov));
  return out;
}

Status WriteSample(const std::string& dir, double scale, uint64_t seed) {
  // Stops at the first table that fails; tables written before it stay on disk.
  for (const auto& t : GenerateSample(scale, seed)) PENDREL_RETURN_IF_ERROR(WriteDbf(t, dir));
  return Status::Ok();
}

}  // namespace pendrel::gendata
