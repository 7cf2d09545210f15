// The speed test's default SQL text over the sample tables: invoice and receipt items of 2017, summed
// per item and document, joined to the NCM names and ordered.
#pragma once

namespace pendrel::gendata {

// Invoice lines count only when their movement type has soma_fat 'X' and nf_can is not 'S'.
// Receipt lines take their movement type from the one sdadecf row through the 1=1 join, and drop
// items with itemcan 'S' and receipts with status 'C'. Receipts give an empty series. Dates are
// compared with 'dd/mm/yyyy' text literals. The outer left join keeps items whose NCM code has no
// SINCM row, with a NULL nome_ncm.
inline constexpr const char* kWorkloadSql =
    "select codigo_nf,serie_nf,data_nf,desc_tm,vrtotal_nf,codigo_nfp,\n"
    "descricao,t.cod_ncm,nome_ncm,qtde, valor,orig,  vt\n"
    "from (\n"
    "select codigo_nf,serie_nf,data_nf,desc_tm,sum(vrtotal_nf) vrtotal_nf,codigo_nfp,\n"
    "descricao,cod_ncm,sum(qtde) qtde,sum(valor) valor,orig,sum(vt) vt\n"
    "from(\n"
    "select s.codigo_nf,s.serie_nf,s.data_nf,desc_tm,s.vrtotal_nf,p.codigo_nfp ,\n"
    "i.descricao,i.cod_ncm,p.qtde,p.valor,'NF'orig, p.vr_total vt\n"
    "from sinf s\n"
    "inner join sipronfs p on s.codigo_nf = p.codigo_nf and s.serie_nf = p.serie_nf\n"
    "inner join item i on p.codigo_nfp = i.codItem\n"
    "inner join tipomov on s.natoper_nf = codigo_tm  and soma_fat =  'X'\n"
    "where  nf_can <> 'S'\n"
    "\n"
    "AND s.data_nf between ('01/01/2017') AND ('31/12/2017')\n"
    "\n"
    "\n"
    "UNION ALL\n"
    "\n"
    "select c.cupom ,'' serie,c.data,tp.desc_tm,c.vr_vendas,m.codpro_pro,\n"
    "i.descricao,i.cod_ncm,m.qtde,m.custunit,'CUPOM' orig,vr_total\n"
    "from ecfmovim c\n"
    "inner join sdadecf  d  on 1=1\n"
    "inner join tipomov tp on d.tp_mov = tp.codigo_tm  and soma_fat =  'X'\n"
    "inner join siproecf m on m.cupom_pro = c.cupom and m.cod_imp = c.impressora\n"
    "inner join item     i  on i.coditem    = m.codpro_pro\n"
    "where m.itemcan <> 'S' and c.status <> 'C'\n"
    "\n"
    "and c.data between ('01/01/2017') AND ('31/12/2017')\n"
    "\n"
    ") n\n"
    "group by n.cod_ncm,codigo_nfp, descricao,codigo_nf,serie_nf,data_nf,desc_tm,orig\n"
    "\n"
    "\n"
    ") t\n"
    "left join SINCM n on codigo_ncm = t.cod_ncm\n"
    "group by t.cod_ncm,nome_ncm,codigo_nfp, descricao,qtde,valor,vt,\n"
    "codigo_nf,serie_nf,data_nf,desc_tm,orig,vrtotal_nf\n"
    "order by t.cod_ncm,codigo_nf,codigo_nfp";

}  // namespace pendrel::gendata
